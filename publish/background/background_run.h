// One run of publishing work at a time, on a thread of its own, so that a
// slow or silent server never holds up the thread that owns the runner (the
// window's, where the measurement tick runs). Whatever the work wants to
// show is posted back to that thread and happens there, in order.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace kestrova::publish {

class BackgroundRun : public QObject {
 public:
  // What the work may use while it runs on its thread.
  class Context {
   public:
    // Set once the runner is being destroyed: the work should end soon.
    const std::atomic<bool>& Cancelled() const { return *cancelled_; }
    // Runs `call` on the runner's thread, after everything posted before it.
    void Post(std::function<void()> call) const;

   private:
    friend class BackgroundRun;
    BackgroundRun* runner_ = nullptr;
    std::shared_ptr<std::atomic<bool>> cancelled_;
  };
  using Work = std::function<void(const Context&)>;

  explicit BackgroundRun(QObject* parent = nullptr);
  // Cancels a run that still goes and waits for its thread to end.
  ~BackgroundRun() override;
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  // Starts `work` on a new thread and returns at once; false, and nothing
  // started, while the previous run still goes. `done` runs on this object's
  // thread after everything the work posted.
  bool Start(Work work, std::function<void()> done = {});
  // From Start until `done` has run.
  bool Running() const { return thread_ != nullptr; }

 private:
  QThread* thread_ = nullptr;
  std::shared_ptr<std::atomic<bool>> cancelled_;
};

}  // namespace kestrova::publish
