// A network's reports, one at a time, on a serial worker of its own: the
// job runs there and its outcome comes back on the thread that owns the
// sender. While a report still goes, another is not taken.
#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "platform/threads/serial_worker.h"
#include "publish/networks/network.h"

namespace kestrova::publish {

class NetworkSender {
 public:
  // `thread`: the worker's name (at most 15 bytes).
  explicit NetworkSender(std::string thread) : worker_(std::move(thread)) {}
  // Stops a report that still goes (its client is told) and waits for it.
  ~NetworkSender() = default;

  // Starts `job`; `done` gets its outcome on this thread. False, and
  // nothing done, while the previous job still goes.
  bool Send(NetworkJob job, std::function<void(const NetworkOutcome&)> done);
  bool Running() const { return running_; }

 private:
  bool running_ = false;
  QObject answers_;                // the outcomes come back on its thread
  platform::SerialWorker worker_;  // last: stops before the rest goes
};

}  // namespace kestrova::publish
