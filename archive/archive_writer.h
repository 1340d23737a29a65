// The archive's writer: a serial worker of its own ("archive-write") that
// takes measurements handed over from any thread (the window's, normally) and
// writes them to the store in batches, with their summaries.
//
// Handing a row over never waits for the archive: it goes into a bounded
// queue in memory and Add returns. The writer takes the rows in the order they
// came, one batch of one station per transaction. When the archive cannot be
// opened or written (read-only folder, full disk, a lock, a damaged file, a
// server that does not answer) the batch stays at the front of the queue, the
// status says why, and the writer tries again after a pause that doubles up to
// a limit, reopening the store each time. Rows handed over while the queue is
// full are refused (Add says so, the status counts them): they are still in
// the day journal, which the station feeds again at its next start.
//
// Signals come from the writer's thread; a receiver in another thread gets
// them queued.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <vector>

#include "archive/archive_status.h"
#include "archive/archive_store.h"
#include "measurement/measurement.h"

namespace kestrova::archive {

struct WriterOptions {
  qsizetype queueLimit = 200000;  // rows waiting at most (over 11 days of 5-second rows)
  qsizetype batchLimit = 5000;    // rows per transaction at most
  std::chrono::milliseconds firstRetry{500};
  std::chrono::milliseconds longestRetry{60000};
};

// One transaction's rows, all of one station.
struct ArchivedBatch {
  QString station;
  qsizetype added = 0;         // new in the archive
  qsizetype alreadyThere = 0;  // the archive had them (same station and second)
  QDateTime first;             // the oldest and the newest row's time, as handed over
  QDateTime last;
};

class ArchiveWriter : public QObject {
  Q_OBJECT

 public:
  // `open` makes the writer's store, on the writer's thread (again after
  // each failure).
  explicit ArchiveWriter(StoreFactory open, WriterOptions options = {}, QObject* parent = nullptr);
  // Finishes the transaction in hand (a server that does not answer is given
  // up), then stops. Rows still queued are left: the journal holds them.
  ~ArchiveWriter() override;

  // Hands one row over; returns at once. False when it was not taken: the
  // queue is full, or the row cannot be archived (an invalid time, a value
  // that is not finite).
  bool Add(const QString& station, const measurement::Measurement& measurement);
  // Hands rows over in their order (a journal fed again at start-up); returns
  // how many were taken.
  qsizetype Add(const QString& station, const std::vector<measurement::Measurement>& measurements);

  ArchiveStatus Status() const;
  qsizetype Pending() const;

  // Waits until every row handed over so far is written, or the time is up;
  // true when the queue is empty. For the command line, tests and the end of
  // the program, never for the window's thread.
  bool WaitUntilArchived(std::chrono::milliseconds timeout);

 signals:
  void archived(const kestrova::archive::ArchivedBatch& batch);
  void statusChanged(const kestrova::archive::ArchiveStatus& status);

 private:
  struct Shared;
  // The worker's job: writes what is queued until the queue is empty or the
  // writer stops.
  void Drain();

  std::unique_ptr<Shared> shared_;
};

}  // namespace kestrova::archive

Q_DECLARE_METATYPE(kestrova::archive::ArchivedBatch)
