// Questions to the archive on a serial worker of their own ("archive-read"),
// so that the window's thread never waits for a disk or a server: each query
// runs there, one after another, with a reader (a store connection) that
// belongs to that thread, and its answer comes back on the thread of a
// context object.
//
// The object that owns an ArchiveQueries is normally its context, so the
// worker is stopped (in the destructor) before the context goes; answers not
// yet delivered then are dropped with the context's posted events.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "archive/archive_reader.h"
#include "archive/archive_store.h"
#include "platform/threads/answer.h"
#include "platform/threads/serial_worker.h"

namespace kestrova::archive {

class ArchiveQueries {
 public:
  // `open` makes the reader's store, on the queries' thread.
  explicit ArchiveQueries(StoreFactory open);
  // The query under way finishes (its answer is dropped); the others are not run.
  ~ArchiveQueries();
  ArchiveQueries(const ArchiveQueries&) = delete;
  ArchiveQueries& operator=(const ArchiveQueries&) = delete;

  // The queries handed over from now on read the archive `open` makes.
  void Reopen(StoreFactory open);

  // Runs `query` on the thread, then `done` with its result on `context`'s
  // thread (not at all when the context is gone by then).
  template <typename Result>
  void Run(QObject* context, std::function<Result(ArchiveReader&)> query, std::function<void(Result)> done) {
    platform::RunThenAnswer(
        worker_, context, [shared = shared_, query = std::move(query)] { return query(Reader(*shared)); },
        std::move(done));
  }

  // The queries handed over that have not started are dropped (a view that
  // moved on no longer wants them).
  void DropWaiting();
  // Queries handed over and not finished.
  int Waiting() const;

 private:
  struct Shared;
  // The reader of the archive named last, on the worker's thread.
  static ArchiveReader& Reader(Shared& shared);

  std::shared_ptr<Shared> shared_;
  platform::SerialWorker worker_{"archive-read"};
};

}  // namespace kestrova::archive
