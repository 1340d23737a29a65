#include "platform/threads/serial_worker.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kestrova::platform {

struct SerialWorker::State {
  std::string name;
  std::optional<std::chrono::milliseconds> stopWait;

  mutable std::mutex mutex;
  std::condition_variable wake;   // a job came, or the stop
  std::condition_variable ended;  // the thread's loop ended
  std::deque<Job> jobs;
  bool running = false;  // a job is under way
  bool finished = false;
  std::atomic<bool> stopping{false};
  std::thread thread;

  // The thread's loop; `self` keeps the state while it runs.
  static void Run(const std::shared_ptr<State>& self) {
    pthread_setname_np(pthread_self(), self->name.c_str());
    std::unique_lock lock(self->mutex);
    for (;;) {
      self->wake.wait(lock, [&] { return self->stopping || !self->jobs.empty(); });
      if (self->stopping) break;
      Job job = std::move(self->jobs.front());
      self->jobs.pop_front();
      self->running = true;
      lock.unlock();
      job();
      job = nullptr;  // what it holds goes on this thread
      lock.lock();
      self->running = false;
    }
    self->finished = true;
    self->ended.notify_all();
  }
};

SerialWorker::SerialWorker(std::string name, std::optional<std::chrono::milliseconds> stopWait)
    : state_(std::make_shared<State>()) {
  state_->name = name.substr(0, 15);
  state_->stopWait = stopWait;
}

SerialWorker::~SerialWorker() { Stop(); }

const std::string& SerialWorker::Name() const { return state_->name; }

void SerialWorker::Post(Job job) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    state_->jobs.push_back(std::move(job));
    if (!state_->thread.joinable()) state_->thread = std::thread(&State::Run, state_);
  }
  state_->wake.notify_one();
}

void SerialWorker::DropWaiting() {
  std::deque<Job> dropped;
  std::lock_guard lock(state_->mutex);
  dropped.swap(state_->jobs);
}

int SerialWorker::Pending() const {
  std::lock_guard lock(state_->mutex);
  return static_cast<int>(state_->jobs.size()) + (state_->running ? 1 : 0);
}

void SerialWorker::Stop() {
  std::deque<Job> dropped;
  std::thread thread;
  {
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    dropped.swap(state_->jobs);
    thread.swap(state_->thread);
  }
  state_->wake.notify_all();
  if (!thread.joinable()) return;
  if (state_->stopWait) {
    std::unique_lock lock(state_->mutex);
    if (!state_->ended.wait_for(lock, *state_->stopWait, [this] { return state_->finished; })) {
      // Left to end on its own; it holds the state.
      thread.detach();
      return;
    }
  }
  thread.join();
}

bool SerialWorker::Stopping() const { return state_->stopping; }

const std::atomic<bool>& SerialWorker::StopFlag() const { return state_->stopping; }

bool SerialWorker::Pause(std::chrono::milliseconds time) const {
  std::unique_lock lock(state_->mutex);
  return !state_->wake.wait_for(lock, time, [this] { return state_->stopping.load(); });
}

}  // namespace kestrova::platform
