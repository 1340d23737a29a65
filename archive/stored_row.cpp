#include "archive/stored_row.h"

#include <cmath>

namespace kestrova::archive {
namespace {

const QDate kEpochDate(1970, 1, 1);

}  // namespace

std::optional<StoredRow> ToStoredRow(const measurement::Measurement& m) {
  if (!m.time.isValid() || !std::isfinite(m.pressure) || !std::isfinite(m.temperature) || m.averagingCount < 0)
    return std::nullopt;
  const qint64 ms = m.time.toMSecsSinceEpoch();
  StoredRow row;
  row.second = FloorDiv(ms, 1000);
  row.millisecond = static_cast<int>(ms - row.second * 1000);
  row.utcOffset = m.time.offsetFromUtc();
  row.pressure = m.pressure;
  row.temperature = m.temperature;
  row.averagingCount = m.averagingCount;
  return row;
}

QDateTime TimeAt(qint64 utcMs, int utcOffset) {
  return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::OffsetFromUTC, utcOffset);
}

measurement::Measurement ToMeasurement(const StoredRow& row) {
  measurement::Measurement m;
  m.time = TimeAt(row.UtcMs(), row.utcOffset);
  m.pressure = row.pressure;
  m.temperature = row.temperature;
  m.averagingCount = row.averagingCount;
  return m;
}

QDate DateOfDayNumber(qint64 dayNumber) { return kEpochDate.addDays(dayNumber); }

qint64 DayNumberOf(const QDate& date) { return kEpochDate.daysTo(date); }

}  // namespace kestrova::archive
