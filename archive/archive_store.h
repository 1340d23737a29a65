// One connection to an archive: the rows of every station keyed by station
// and UTC second, and the hourly and daily summaries kept in the same
// transaction as the rows. SQLite (a file of this machine) and PostgreSQL
// (a server that stations share) both stand behind this interface.
//
// A store is used by one thread at a time. The writer and each reader have a
// store of their own: reads never wait for the writer.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "archive/archive_status.h"
#include "archive/changes.h"
#include "archive/stored_row.h"
#include "archive/summary.h"

namespace kestrova::archive {

// A writer's store makes the archive when it is missing and deals with a
// damaged file; a reader's store only reads, and finds an archive that does
// not exist yet empty.
enum class StoreRole { Writer, Reader };

struct WriteOutcome {
  qsizetype added = 0;         // new rows
  qsizetype alreadyThere = 0;  // rows whose station and second the archive held already
};

class ArchiveStore {
 public:
  virtual ~ArchiveStore() = default;

  // Connects (and, for a writer, makes the archive and its tables). False
  // with Error() set when the archive cannot be used now.
  virtual bool Open() = 0;
  // Why the last call failed.
  virtual const StoreError& Error() const = 0;
  // May be called from another thread: a connection attempt or a statement
  // in progress gives up soon, failing. For the end of the program.
  virtual void Interrupt() {}
  // The writer has nothing queued: a moment for housekeeping that should not
  // hold up a row (SQLite: moving the write-ahead log into the file).
  virtual void Idle() {}
  // The path of a damaged file this store set aside when it opened or wrote,
  // empty when none (a new archive was started in its place).
  virtual QString SetAside() const { return {}; }

  // Adds the rows in one transaction, with their summaries. A row whose
  // station and second are there already is left as it is. All or nothing:
  // nullopt with Error() set when the transaction did not complete.
  virtual std::optional<WriteOutcome> Write(std::span<const StationRow> rows) = 0;

  // The station's rows with fromSecond <= second < toSecond, oldest first.
  using RowVisitor = std::function<void(const StoredRow&)>;
  virtual bool ScanRows(const QString& station, qint64 fromSecond, qint64 toSecond, const RowVisitor& visit) = 0;
  // The station's hour summaries whose key (LocalHourStart) is in [fromSecond, toSecond).
  virtual std::optional<std::vector<Summary>> HourSummaries(const QString& station, qint64 fromSecond,
                                                            qint64 toSecond) = 0;
  // The station's day summaries whose local day number is in [fromDay, toDay].
  virtual std::optional<std::vector<Summary>> DaySummaries(const QString& station, qint64 fromDay, qint64 toDay) = 0;
  // The same with what is kept beside each (first and last row, largest
  // changes); a day not worked out yet (an archive being brought up to date)
  // is not `filled`.
  virtual std::optional<std::vector<StoredDay>> StoredDays(const QString& station, qint64 fromDay, qint64 toDay) = 0;
  // The seconds the station has rows for in [fromSecond, toSecond), ascending.
  virtual std::optional<std::vector<qint64>> Seconds(const QString& station, qint64 fromSecond, qint64 toSecond) = 0;
  // The stations the archive holds rows of, by name.
  virtual std::optional<QStringList> Stations() = 0;
};

using StoreFactory = std::function<std::unique_ptr<ArchiveStore>(StoreRole role)>;

}  // namespace kestrova::archive
