// Questions to the archive on a thread of their own, so that the window's
// thread never waits for a disk or a server: each query runs there, one after
// another, with a reader (a store connection) that belongs to that thread,
// and its answer comes back on the thread of a context object.
//
// The object that owns an ArchiveQueries is normally its context, so the
// thread is joined (in the destructor) before the context goes; answers not
// yet delivered then are dropped with the context's posted events.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "archive/archive_reader.h"
#include "archive/archive_store.h"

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
    Post([context = QPointer<QObject>(context), query = std::move(query),
          done = std::move(done)](ArchiveReader& reader) {
      auto result = std::make_shared<Result>(query(reader));
      if (context)
        QMetaObject::invokeMethod(
            context.data(), [done, result] { done(std::move(*result)); }, Qt::QueuedConnection);
    });
  }

  // The queries handed over that have not started are dropped (a view that
  // moved on no longer wants them).
  void DropWaiting();
  // Queries handed over and not finished.
  int Waiting() const;

 private:
  using Job = std::function<void(ArchiveReader&)>;
  struct Shared;
  void Post(Job job);

  std::shared_ptr<Shared> shared_;
};

}  // namespace kestrova::archive
