// What both stores share: the summaries of the rows a transaction adds,
// gathered before they are merged into the stored ones, and the statement
// that merges one (the same rule as Summary::Merge, in SQL).
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "archive/changes.h"
#include "archive/stored_row.h"
#include "archive/summary.h"

namespace kestrova::archive {

// The hour and day summaries of the rows added in one transaction, per
// station id: merged into the stored ones once per hour and day, not per row.
class SummaryBatch {
 public:
  using Key = std::pair<qint64, qint64>;  // station id, summary key

  void Add(qint64 stationId, const StoredRow& row);
  const std::map<Key, Summary>& Hours() const { return hours_; }
  const std::map<Key, Summary>& Days() const { return days_; }
  void Clear();

 private:
  std::map<Key, Summary> hours_;
  std::map<Key, Summary> days_;
};

// The columns of a summary table after the station and the key, in the order
// the merge statement binds them: utc_offset, row_count, then for p_ and t_:
// sum, min, min_at, min_off, max, max_at, max_off.
inline constexpr int kSummaryValueColumns = 16;

// INSERT of one summary (station, key, the 16 values) into `table` that, when
// the table holds that station and key already, merges it by Summary::Merge's
// rule. `placeholder` is '?' (SQLite, "?1") or '$' (PostgreSQL, "$1").
QByteArray SummaryMergeSql(const char* table, const char* keyColumn, char placeholder);

// The column definitions of a summary table after its station and key
// columns, with `real` as the type of the values and `integer` of the times.
QByteArray SummaryColumnsSql(const char* real, const char* integer);

// The columns a day summary keeps beside its summary (DayChanges), in the
// order they are bound and read: first_at, first_off, last_at, last_off, then
// for p_ and t_ and each ChangeKind (fall3, rise3, fall24, rise24) six:
// from, from_at, from_off, to, to_at, to_off. All may be NULL: first_at NULL
// is a day not worked out yet, a change's from NULL is none.
QByteArrayList DayChangeColumns();
inline constexpr int kDayChangeColumns = 4 + 2 * kChangeKinds * 6;

// What DayChangeKeeper needs of a store, inside the writer's transaction.
class DayChangeAccess {
 public:
  virtual ~DayChangeAccess() = default;
  // The station's rows with fromSecond <= second < toSecond, oldest first.
  virtual bool ScanStationRows(qint64 stationId, qint64 fromSecond, qint64 toSecond,
                               const std::function<void(const StoredRow&)>& visit) = 0;
  // The time of the station's last row (nullopt inside: it has none).
  virtual std::optional<std::optional<qint64>> LastRowMs(qint64 stationId) = 0;
  struct StoredCount {
    qint64 count = 0;
    DayChanges changes;
  };
  // The stored days' row counts and changes, by local day number.
  virtual std::optional<std::map<qint64, StoredCount>> LoadDayChanges(qint64 stationId, qint64 fromDay,
                                                                      qint64 toDay) = 0;
  virtual bool SaveDayChanges(qint64 stationId, const std::map<qint64, DayChanges>& days) = 0;
  // Counts one more transaction that wrote the station's rows; the count.
  virtual std::optional<qint64> CountWrite(qint64 stationId) = 0;
};

// Keeps the days' changes as rows are written. After a transaction's rows
// are in, the changes that end in its rows, or start in them and end within
// a day after, are found from the rows around them and merged into the
// stored days by BetterChange; rows handed on after the station's last row
// (the station measuring) continue the windows kept from the transaction
// before, without reading rows, as long as no other writer wrote the
// station's rows in between.
class DayChangeKeeper {
 public:
  // `added`: the rows the transaction added for the station. False when the
  // store failed (its error set).
  bool Update(DayChangeAccess& access, qint64 stationId, std::vector<StoredRow> added);
  // The transaction did not complete: nothing kept is to be trusted.
  void Forget() { kept_.clear(); }

  // Works out the days (local day numbers, ascending) from the rows: their
  // first and last row and changes, replacing what they hold.
  static bool Fill(DayChangeAccess& access, qint64 stationId, const std::vector<qint64>& days);

 private:
  struct Kept {
    qint64 writes = 0;
    RowChanges windows;
  };
  std::map<qint64, Kept> kept_;
};

}  // namespace kestrova::archive
