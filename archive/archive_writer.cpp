#include "archive/archive_writer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kestrova::archive {

struct ArchiveWriter::Shared {
  StoreFactory open;
  WriterOptions options;

  mutable std::mutex mutex;
  std::condition_variable wake;  // rows came, or stop
  std::condition_variable idle;  // the queue ran empty
  std::deque<StationRow> queue;
  bool writing = false;  // a batch taken from the front is being written
  bool stop = false;
  ArchiveStore* current = nullptr;  // the store in use, for Interrupt
  ArchiveStatus status;             // `pending` is filled in when asked
  std::thread thread;
};

ArchiveWriter::ArchiveWriter(StoreFactory open, WriterOptions options, QObject* parent)
    : QObject(parent), shared_(std::make_unique<Shared>()) {
  qRegisterMetaType<ArchivedBatch>();
  qRegisterMetaType<ArchiveStatus>();
  shared_->open = std::move(open);
  shared_->options = options;
  shared_->thread = std::thread([this] { Run(); });
}

ArchiveWriter::~ArchiveWriter() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
    if (shared_->current) shared_->current->Interrupt();
  }
  shared_->wake.notify_all();
  shared_->thread.join();
}

bool ArchiveWriter::Add(const QString& station, const measurement::Measurement& measurement) {
  return Add(station, std::vector<measurement::Measurement>{measurement}) == 1;
}

qsizetype ArchiveWriter::Add(const QString& station, const std::vector<measurement::Measurement>& measurements) {
  qsizetype taken = 0;
  bool newlyRefusing = false;
  ArchiveStatus status;
  {
    std::lock_guard lock(shared_->mutex);
    for (const measurement::Measurement& m : measurements) {
      const std::optional<StoredRow> row = ToStoredRow(m);
      if (!row) continue;
      if (shared_->queue.size() >= static_cast<size_t>(shared_->options.queueLimit)) {
        newlyRefusing = newlyRefusing || shared_->status.refused == 0;
        ++shared_->status.refused;
        continue;
      }
      shared_->queue.push_back({station, *row});
      ++taken;
    }
    status = shared_->status;
    status.pending = static_cast<qsizetype>(shared_->queue.size());
  }
  if (taken > 0) shared_->wake.notify_one();
  if (newlyRefusing) emit statusChanged(status);
  return taken;
}

ArchiveStatus ArchiveWriter::Status() const {
  std::lock_guard lock(shared_->mutex);
  ArchiveStatus status = shared_->status;
  status.pending = static_cast<qsizetype>(shared_->queue.size());
  return status;
}

qsizetype ArchiveWriter::Pending() const {
  std::lock_guard lock(shared_->mutex);
  return static_cast<qsizetype>(shared_->queue.size());
}

bool ArchiveWriter::WaitUntilArchived(std::chrono::milliseconds timeout) {
  std::unique_lock lock(shared_->mutex);
  return shared_->idle.wait_for(lock, timeout, [this] { return shared_->queue.empty() && !shared_->writing; });
}

void ArchiveWriter::Run() {
  Shared& s = *shared_;
  std::unique_ptr<ArchiveStore> store;
  std::chrono::milliseconds retry = s.options.firstRetry;

  // Records the outcome; emits the status when it changed.
  auto report = [&](const StoreError& error, const QString& setAside) {
    ArchiveStatus status;
    bool changed = false;
    {
      std::lock_guard lock(s.mutex);
      const ArchiveStatus before = s.status;
      s.status.problem = error.problem;
      s.status.detail = error.detail;
      if (!setAside.isEmpty()) s.status.setAside = setAside;
      changed = !(before == s.status);
      status = s.status;
      status.pending = static_cast<qsizetype>(s.queue.size());
    }
    if (changed) emit statusChanged(status);
  };
  auto dropStore = [&] {
    {
      std::lock_guard lock(s.mutex);
      s.current = nullptr;
    }
    store.reset();
  };
  // After a failure: the pause before the next attempt; false when stopping.
  auto pause = [&] {
    std::unique_lock lock(s.mutex);
    s.writing = false;
    s.idle.notify_all();
    const bool stopping = s.wake.wait_for(lock, retry, [&] { return s.stop; });
    retry = std::min(retry * 2, s.options.longestRetry);
    return !stopping;
  };

  while (true) {
    std::vector<StationRow> batch;
    {
      std::unique_lock lock(s.mutex);
      s.wake.wait(lock, [&] { return s.stop || !s.queue.empty(); });
      if (s.stop) break;
      // One station per transaction, in the order the rows came.
      const QString& station = s.queue.front().station;
      for (const StationRow& r : s.queue) {
        if (r.station != station || static_cast<qsizetype>(batch.size()) >= s.options.batchLimit) break;
        batch.push_back(r);
      }
      s.writing = true;
    }

    if (!store) {
      std::unique_ptr<ArchiveStore> fresh = s.open(StoreRole::Writer);
      {
        std::lock_guard lock(s.mutex);
        if (s.stop) break;
        s.current = fresh.get();
      }
      store = std::move(fresh);
      if (!store->Open()) {
        report(store->Error(), store->SetAside());
        dropStore();
        if (!pause()) break;
        continue;
      }
      report({}, store->SetAside());
    }

    const std::optional<WriteOutcome> outcome = store->Write(batch);
    if (!outcome) {
      report(store->Error(), store->SetAside());
      dropStore();
      if (!pause()) break;
      continue;
    }
    retry = s.options.firstRetry;
    bool idle = false;
    {
      std::lock_guard lock(s.mutex);
      s.queue.erase(s.queue.begin(), s.queue.begin() + static_cast<std::ptrdiff_t>(batch.size()));
      idle = s.queue.empty();
    }
    report({}, {});
    ArchivedBatch done;
    done.station = batch.front().station;
    done.added = outcome->added;
    done.alreadyThere = outcome->alreadyThere;
    done.first = TimeAt(batch.front().row.UtcMs(), batch.front().row.utcOffset);
    done.last = TimeAt(batch.back().row.UtcMs(), batch.back().row.utcOffset);
    emit archived(done);
    if (idle) {
      store->Idle();
      std::lock_guard lock(s.mutex);
      if (s.queue.empty()) {
        s.writing = false;
        s.idle.notify_all();
      }
    }
  }
  {
    std::lock_guard lock(s.mutex);
    s.writing = false;
    s.idle.notify_all();
  }
  dropStore();
}

}  // namespace kestrova::archive
