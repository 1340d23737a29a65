// What both stores share: the summaries of the rows a transaction adds,
// gathered before they are merged into the stored ones, and the statement
// that merges one (the same rule as Summary::Merge, in SQL).
#pragma once

#include <QByteArray>
#include <map>
#include <utility>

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

}  // namespace kestrova::archive
