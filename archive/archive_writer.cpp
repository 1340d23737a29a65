#include "archive/archive_writer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/threads/serial_worker.h"

namespace kestrova::archive {

struct ArchiveWriter::Shared {
  StoreFactory open;
  WriterOptions options;

  mutable std::mutex mutex;
  std::condition_variable idle;  // the queue ran empty
  std::deque<StationRow> queue;
  bool writing = false;   // a batch taken from the front is being written
  bool draining = false;  // the worker has a Drain to run
  bool stop = false;
  ArchiveStore* current = nullptr;  // the store in use, for Interrupt
  ArchiveStatus status;             // `pending` is filled in when asked

  // The worker's own.
  std::unique_ptr<ArchiveStore> store;
  std::chrono::milliseconds retry{};
  platform::SerialWorker worker{"archive-write"};
};

ArchiveWriter::ArchiveWriter(StoreFactory open, WriterOptions options, QObject* parent)
    : QObject(parent), shared_(std::make_unique<Shared>()) {
  qRegisterMetaType<ArchivedBatch>();
  qRegisterMetaType<ArchiveStatus>();
  shared_->open = std::move(open);
  shared_->options = options;
  shared_->retry = options.firstRetry;
}

ArchiveWriter::~ArchiveWriter() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
    if (shared_->current) shared_->current->Interrupt();
  }
  shared_->worker.Stop();
  {
    std::lock_guard lock(shared_->mutex);
    shared_->writing = false;
    shared_->current = nullptr;
    shared_->idle.notify_all();
  }
  shared_->store.reset();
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
  if (taken > 0) {
    bool post = false;
    {
      std::lock_guard lock(shared_->mutex);
      post = !std::exchange(shared_->draining, true);
    }
    if (post) shared_->worker.Post([this] { Drain(); });
  }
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

void ArchiveWriter::Drain() {
  Shared& s = *shared_;
  std::unique_ptr<ArchiveStore>& store = s.store;
  std::chrono::milliseconds& retry = s.retry;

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
    {
      std::lock_guard lock(s.mutex);
      s.writing = false;
      s.idle.notify_all();
    }
    const bool stopping = !s.worker.Pause(retry);
    retry = std::min(retry * 2, s.options.longestRetry);
    return !stopping;
  };

  while (true) {
    std::vector<StationRow> batch;
    {
      std::unique_lock lock(s.mutex);
      if (s.stop) return;
      if (s.queue.empty()) {
        // Done until rows come again (Add posts the next Drain).
        s.draining = false;
        s.writing = false;
        s.idle.notify_all();
        return;
      }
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
        if (s.stop) return;
        s.current = fresh.get();
      }
      store = std::move(fresh);
      if (!store->Open()) {
        report(store->Error(), store->SetAside());
        dropStore();
        if (!pause()) return;
        continue;
      }
      report({}, store->SetAside());
    }

    const std::optional<WriteOutcome> outcome = store->Write(batch);
    if (!outcome) {
      report(store->Error(), store->SetAside());
      dropStore();
      if (!pause()) return;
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
    if (idle) store->Idle();
  }
}

}  // namespace kestrova::archive
