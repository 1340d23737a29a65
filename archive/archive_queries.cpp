#include "archive/archive_queries.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kestrova::archive {

struct ArchiveQueries::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> jobs;
  StoreFactory open;
  bool reopen = true;  // the next job gets a new reader
  bool running = false;
  bool stop = false;
  std::thread thread;
};

ArchiveQueries::ArchiveQueries(StoreFactory open) : shared_(std::make_shared<Shared>()) {
  shared_->open = std::move(open);
  shared_->thread = std::thread([s = shared_] {
    std::unique_ptr<ArchiveReader> reader;
    while (true) {
      Job job;
      StoreFactory open;
      {
        std::unique_lock lock(s->mutex);
        s->running = false;
        s->wake.wait(lock, [&] { return s->stop || !s->jobs.empty(); });
        if (s->stop) break;
        job = std::move(s->jobs.front());
        s->jobs.pop_front();
        s->running = true;
        if (s->reopen) {
          open = s->open;
          s->reopen = false;
        }
      }
      if (open) {
        reader.reset();
        reader = std::make_unique<ArchiveReader>(open);
      }
      job(*reader);
    }
    reader.reset();
  });
}

ArchiveQueries::~ArchiveQueries() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
    shared_->jobs.clear();
  }
  shared_->wake.notify_all();
  shared_->thread.join();
}

void ArchiveQueries::Reopen(StoreFactory open) {
  std::lock_guard lock(shared_->mutex);
  shared_->open = std::move(open);
  shared_->reopen = true;
}

void ArchiveQueries::Post(Job job) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->jobs.push_back(std::move(job));
  }
  shared_->wake.notify_one();
}

void ArchiveQueries::DropWaiting() {
  std::lock_guard lock(shared_->mutex);
  shared_->jobs.clear();
}

int ArchiveQueries::Waiting() const {
  std::lock_guard lock(shared_->mutex);
  return static_cast<int>(shared_->jobs.size()) + (shared_->running ? 1 : 0);
}

}  // namespace kestrova::archive
