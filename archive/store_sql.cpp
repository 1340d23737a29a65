#include "archive/store_sql.h"

#include <algorithm>
#include <limits>
#include <set>

namespace kestrova::archive {

void SummaryBatch::Add(qint64 stationId, const StoredRow& row) {
  const qint64 hour = LocalHourStart(row.second, row.utcOffset);
  const qint64 day = LocalDayNumber(row.second, row.utcOffset);
  Summary& h = hours_[{stationId, hour}];
  h.key = hour;
  h.Add(row);
  Summary& d = days_[{stationId, day}];
  d.key = day;
  d.Add(row);
}

void SummaryBatch::Clear() {
  hours_.clear();
  days_.clear();
}

namespace {

// The CASE that picks the stored or the new extreme of one value.
QByteArray PickExtreme(const QByteArray& table, const QByteArray& prefix, bool minimum, const QByteArray& column) {
  const QByteArray v = prefix + (minimum ? "min" : "max");
  const char* better = minimum ? " < " : " > ";
  const QByteArray stored = table + "." + v;
  const QByteArray condition = "excluded." + v + better + stored + " OR (excluded." + v + " = " + stored +
                               " AND excluded." + v + "_at < " + table + "." + v + "_at)";
  const QByteArray name = v + column;
  return name + " = CASE WHEN " + condition + " THEN excluded." + name + " ELSE " + table + "." + name + " END";
}

}  // namespace

QByteArray SummaryColumnsSql(const char* real, const char* integer) {
  QByteArray sql = QByteArray("utc_offset ") + integer + " NOT NULL, row_count " + integer + " NOT NULL";
  for (const char* prefix : {"p_", "t_"}) {
    const QByteArray p(prefix);
    sql += ", " + p + "sum " + real + " NOT NULL";
    for (const char* extreme : {"min", "max"}) {
      sql += ", " + p + extreme + " " + real + " NOT NULL";
      sql += ", " + p + extreme + "_at " + integer + " NOT NULL";
      sql += ", " + p + extreme + "_off " + integer + " NOT NULL";
    }
  }
  return sql;
}

QByteArray SummaryMergeSql(const char* tableName, const char* keyColumn, char placeholder) {
  const QByteArray table(tableName);
  QByteArray columns = QByteArray("station, ") + keyColumn + ", utc_offset, row_count";
  QByteArray updates = "row_count = " + table + ".row_count + excluded.row_count";
  for (const char* prefix : {"p_", "t_"}) {
    const QByteArray p(prefix);
    columns += ", " + p + "sum, " + p + "min, " + p + "min_at, " + p + "min_off, " + p + "max, " + p + "max_at, " + p +
               "max_off";
    updates += ", " + p + "sum = " + table + "." + p + "sum + excluded." + p + "sum";
    for (bool minimum : {true, false}) {
      // Every CASE sees the stored row as it was before this update.
      for (const char* column : {"_at", "_off", ""}) updates += ", " + PickExtreme(table, p, minimum, column);
    }
  }
  QByteArray values;
  for (int i = 1; i <= 2 + kSummaryValueColumns; ++i) {
    if (i > 1) values += ", ";
    values += placeholder + QByteArray::number(i);
  }
  return "INSERT INTO " + table + " (" + columns + ") VALUES (" + values + ") ON CONFLICT (station, " + keyColumn +
         ") DO UPDATE SET " + updates;
}

QByteArrayList DayChangeColumns() {
  QByteArrayList columns{"first_at", "first_off", "last_at", "last_off"};
  for (const char* prefix : {"p_", "t_"}) {
    for (const char* kind : {"fall3_", "rise3_", "fall24_", "rise24_"}) {
      for (const char* part : {"from", "from_at", "from_off", "to", "to_at", "to_off"})
        columns.append(QByteArray(prefix) + kind + part);
    }
  }
  return columns;
}

namespace {

// A local day can start up to 14 hours either side of its UTC day.
constexpr qint64 kDayMarginSeconds = 15 * 3600;

// What one transaction or fill finds of a day.
struct DayWork {
  qint64 rows = 0;  // of the transaction's own
  std::optional<Extreme> first, last;
  QuantityChanges pressure, temperature;

  void Take(const StoredRow& row) {
    const Extreme at{0, row.UtcMs(), row.utcOffset};
    ++rows;
    if (!first || at.atMs < first->atMs) first = at;
    if (!last || at.atMs > last->atMs) last = at;
  }
};

}  // namespace

bool DayChangeKeeper::Update(DayChangeAccess& access, qint64 stationId, std::vector<StoredRow> added) {
  if (added.empty()) return true;
  std::sort(added.begin(), added.end(), [](const StoredRow& a, const StoredRow& b) { return a.UtcMs() < b.UtcMs(); });
  const auto writes = access.CountWrite(stationId);
  if (!writes) {
    kept_.erase(stationId);
    return false;
  }
  std::map<qint64, DayWork> days;
  const auto dayOf = [&](const StoredRow& row) -> DayWork& { return days[LocalDayNumber(row.second, row.utcOffset)]; };
  for (const StoredRow& row : added) dayOf(row).Take(row);
  const qint64 firstMs = added.front().UtcMs(), lastMs = added.back().UtcMs();

  const auto kept = kept_.find(stationId);
  if (kept != kept_.end() && kept->second.writes + 1 == *writes && kept->second.windows.LastMs() &&
      *kept->second.windows.LastMs() < firstMs) {
    // The station measuring: its windows go on from the last transaction.
    for (const StoredRow& row : added) {
      DayWork& d = dayOf(row);
      kept->second.windows.Add(row, true, d.pressure, d.temperature);
    }
    kept->second.writes = *writes;
  } else {
    // Rows among others, or another writer in between: the changes that end
    // in the new rows or within a day after them, from the rows around.
    kept_.erase(stationId);
    const auto last = access.LastRowMs(stationId);
    if (!last) return false;
    const qint64 countUntil = lastMs + kLongestWindowMs;
    const bool toTheEnd = !*last || **last <= countUntil;
    Kept windows;
    windows.writes = *writes;
    const qint64 toSecond = toTheEnd ? std::numeric_limits<qint64>::max() : FloorDiv(countUntil, 1000) + 1;
    const bool read = access.ScanStationRows(stationId, FloorDiv(firstMs - kLongestWindowMs, 1000), toSecond,
                                             [&](const StoredRow& row) {
                                               const qint64 ms = row.UtcMs();
                                               if (ms >= firstMs && ms <= countUntil) {
                                                 DayWork& d = dayOf(row);
                                                 windows.windows.Add(row, true, d.pressure, d.temperature);
                                               } else {
                                                 windows.windows.Add(row);
                                               }
                                             });
    if (!read) return false;
    if (toTheEnd) kept_[stationId] = std::move(windows);
  }

  const auto stored = access.LoadDayChanges(stationId, days.begin()->first, days.rbegin()->first);
  if (!stored) {
    kept_.erase(stationId);
    return false;
  }
  std::map<qint64, DayChanges> save;
  for (const auto& [day, work] : days) {
    const auto s = stored->find(day);
    if (s == stored->end()) continue;
    const DayChanges& was = s->second.changes;
    DayChanges now = was;
    if (!was.filled) {
      // A day of an earlier version's archive, not worked out yet: the fill
      // does it from its rows. Only a day of this transaction's rows alone
      // is new.
      if (s->second.count != work.rows || !work.first) continue;
      now = {};
      now.filled = true;
      now.first = *work.first;
      now.last = *work.last;
    } else if (work.first) {
      if (work.first->atMs < now.first.atMs) now.first = *work.first;
      if (work.last->atMs > now.last.atMs) now.last = *work.last;
    }
    now.pressure.Merge(work.pressure);
    now.temperature.Merge(work.temperature);
    if (!(now == was)) save.emplace(day, now);
  }
  if (!save.empty() && !access.SaveDayChanges(stationId, save)) {
    kept_.erase(stationId);
    return false;
  }
  return true;
}

bool DayChangeKeeper::Fill(DayChangeAccess& access, qint64 stationId, const std::vector<qint64>& days) {
  if (days.empty()) return true;
  const std::set<qint64> wanted(days.begin(), days.end());
  std::map<qint64, DayWork> work;
  RowChanges windows;
  const qint64 from = days.front() * 86400 - kDayMarginSeconds - kLongestWindowMs / 1000;
  const qint64 to = (days.back() + 1) * 86400 + kDayMarginSeconds;
  const bool read = access.ScanStationRows(stationId, from, to, [&](const StoredRow& row) {
    const qint64 day = LocalDayNumber(row.second, row.utcOffset);
    if (!wanted.contains(day)) {
      windows.Add(row);
      return;
    }
    DayWork& d = work[day];
    d.Take(row);
    windows.Add(row, true, d.pressure, d.temperature);
  });
  if (!read) return false;
  std::map<qint64, DayChanges> save;
  for (qint64 day : days) {
    DayChanges& c = save[day];
    c.filled = true;
    const auto w = work.find(day);
    if (w == work.end()) continue;  // no rows (left as filled and empty)
    c.first = *w->second.first;
    c.last = *w->second.last;
    c.pressure = w->second.pressure;
    c.temperature = w->second.temperature;
  }
  return access.SaveDayChanges(stationId, save);
}

}  // namespace kestrova::archive
