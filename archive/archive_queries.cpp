#include "archive/archive_queries.h"

#include <mutex>

namespace kestrova::archive {

struct ArchiveQueries::Shared {
  std::mutex mutex;
  StoreFactory open;
  bool reopen = true;                     // the next query gets a new reader
  std::unique_ptr<ArchiveReader> reader;  // the worker's only
};

ArchiveQueries::ArchiveQueries(StoreFactory open) : shared_(std::make_shared<Shared>()) {
  shared_->open = std::move(open);
}

ArchiveQueries::~ArchiveQueries() {
  worker_.Stop();
  shared_->reader.reset();
}

void ArchiveQueries::Reopen(StoreFactory open) {
  std::lock_guard lock(shared_->mutex);
  shared_->open = std::move(open);
  shared_->reopen = true;
}

ArchiveReader& ArchiveQueries::Reader(Shared& shared) {
  StoreFactory open;
  {
    std::lock_guard lock(shared.mutex);
    if (shared.reopen) {
      open = shared.open;
      shared.reopen = false;
    }
  }
  if (open) {
    shared.reader.reset();
    shared.reader = std::make_unique<ArchiveReader>(open);
  }
  return *shared.reader;
}

void ArchiveQueries::DropWaiting() { worker_.DropWaiting(); }

int ArchiveQueries::Waiting() const { return worker_.Pending(); }

}  // namespace kestrova::archive
