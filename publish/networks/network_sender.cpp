#include "publish/networks/network_sender.h"

#include "platform/threads/answer.h"

namespace kestrova::publish {

bool NetworkSender::Send(NetworkJob job, std::function<void(const NetworkOutcome&)> done) {
  if (running_ || !job) return false;
  running_ = true;
  platform::RunThenAnswer(
      worker_, &answers_, [this, job = std::move(job)] { return job(worker_.StopFlag()); },
      [this, done = std::move(done)](const NetworkOutcome& outcome) {
        running_ = false;
        if (done) done(outcome);
      });
  return true;
}

}  // namespace kestrova::publish
