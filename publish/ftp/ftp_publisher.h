// Runs the FTP uploads and tests off the window's thread, one at a time, and
// reports their status texts back on the thread that owns the publisher.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "platform/threads/serial_worker.h"
#include "publish/ftp/ftp_session.h"
#include "publish/ftp/ftp_uploader.h"

namespace kestrova::publish {

class FtpPublisher {
 public:
  using SessionFactory = std::function<std::unique_ptr<FtpSession>()>;
  struct Reports {
    // Each status text of a run, in the current language, in order.
    std::function<void(const QString& status)> status;
    // After the run's last status text.
    std::function<void(FtpRunResult result)> finished;
  };

  // `factory` makes the session of each run, on the owner's thread.
  FtpPublisher(SessionFactory factory, Reports reports);
  // Cancels a run that still goes and waits for it to end (about a second).
  ~FtpPublisher() = default;

  // Starts one run with `settings` and returns at once. A run that would do
  // nothing (see FtpRunHasWork) starts nothing and says nothing. While the
  // previous run still goes, nothing starts and the status says so. True
  // when a run started.
  bool Start(const FtpRunSettings& settings);
  bool Running() const { return running_; }

 private:
  SessionFactory factory_;
  Reports reports_;
  bool running_ = false;
  // The runs' answers come back on the thread of `answers_`; the worker
  // stops (cancelling a run) before it goes.
  QObject answers_;
  platform::SerialWorker worker_{"ftp"};
};

}  // namespace kestrova::publish
