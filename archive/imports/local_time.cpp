#include "archive/imports/local_time.h"

#include <QDateTime>

namespace kestrova::archive::imports {
namespace {

int OffsetAt(qint64 utcMs) { return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime).offsetFromUtc(); }

// The wall-clock time read as if it were UTC.
qint64 NaiveMs(const QDate& date, const QTime& time) {
  return (date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 86400000 + time.msecsSinceStartOfDay();
}

}  // namespace

const LocalTimes::Day& LocalTimes::DayOf(const QDate& date) {
  if (day_.date != date) {
    const qint64 midnight = NaiveMs(date, QTime(0, 0));
    // 14 hours either side of the day's wall-clock span: every offset there is.
    day_ = {date, OffsetAt(midnight - 14 * 3600000), OffsetAt(midnight + 38 * 3600000)};
  }
  return day_;
}

Instant LocalTimes::Resolve(const QDate& date, const QTime& time, std::optional<qint64> afterMs) {
  const Day& day = DayOf(date);
  const qint64 naive = NaiveMs(date, time);
  if (day.offsetBefore == day.offsetAfter) return {naive - qint64(day.offsetBefore) * 1000, day.offsetBefore};

  // A day with a change: each offset whose instant really has that offset.
  std::optional<Instant> first, second;
  for (int offset : {day.offsetBefore, day.offsetAfter}) {
    const qint64 utc = naive - qint64(offset) * 1000;
    if (OffsetAt(utc) != offset) continue;
    const Instant candidate{utc, offset};
    if (!first)
      first = candidate;
    else
      second = candidate;
  }
  if (!first) return {naive - qint64(day.offsetBefore) * 1000, day.offsetBefore, true};  // skipped by the change
  if (second && second->utcMs < first->utcMs) std::swap(first, second);
  if (second && afterMs && first->utcMs <= *afterMs) return *second;
  return *first;
}

}  // namespace kestrova::archive::imports
