// Sends Weather Underground reports off the window's thread, one at a time,
// and hands each reply back on the thread that owns the publisher.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "platform/threads/serial_worker.h"

namespace kestrova::publish {

// One report, its texts as they go out (trimmed ID and password).
struct WundergroundReport {
  QString stationId, password, dateUtc, baromin, tempf;
};

class WundergroundPublisher {
 public:
  struct Reports {
    // The reply text of a finished request (empty after a failure).
    std::function<void(const QString& reply)> replied;
    // A report left out because the previous one still goes; the text says so.
    std::function<void(const QString& status)> skipped;
  };

  explicit WundergroundPublisher(Reports reports);
  // Cancels a request that still goes and waits for it (about a second).
  ~WundergroundPublisher() = default;

  // Builds the request here and sends it on a thread of its own; returns at
  // once. While the previous request still goes, nothing is sent and
  // `skipped` is told. True when the request started.
  bool Send(const WundergroundReport& report);
  bool Running() const { return running_; }

 private:
  Reports reports_;
  bool running_ = false;
  // The replies come back on the thread of `answers_`; the worker stops
  // (cancelling a request) before it goes.
  QObject answers_;
  platform::SerialWorker worker_{"wunderground"};
};

}  // namespace kestrova::publish
