#include "archive/store_sql.h"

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

}  // namespace kestrova::archive
