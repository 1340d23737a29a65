// Sends Weather Underground reports off the window's thread, one at a time,
// and hands each reply back on the thread that owns the publisher. The
// request goes the way every network's report goes (a NetworkSender); what
// it sends is Weather Underground's own.
#pragma once

#include <QString>
#include <functional>

#include "publish/networks/network_sender.h"
#include "publish/wunderground/wunderground.h"

namespace kestrova::publish {

// One report, its texts as they go out (trimmed ID and password).
struct WundergroundReport {
  QString stationId, password, dateUtc, baromin, tempf;
};

// The exchange of one request: the reply text whatever the status; a
// reply that starts "success" is Sent, any other reply Refused, none NoAnswer.
NetworkJob WundergroundJob(const WundergroundRequest& request, const QString& password);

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
  bool Running() const { return sender_.Running(); }

 private:
  Reports reports_;
  NetworkSender sender_{"wunderground"};  // last: a request still going ends first
};

}  // namespace kestrova::publish
