// What the tests of statistics from summaries share, whatever the store:
// rows over a leap day and both clock changes with gaps, the ranges asked
// of them, and the check that the statistics from the summaries are the
// scan's, to the last digit and time.
#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <random>
#include <vector>

#include "archive/archive_reader.h"
#include "archive_support.h"

namespace kestrova::archive::testing {

// Rows every 7 minutes and 13 seconds (odd milliseconds) from 20 February to
// 10 April 2024 (the leap day, the spring change) and 20 October to 3
// November 2024 (the autumn change), with a gap of five hours and one of two
// days; values in coarse steps, so that extremes and changes repeat.
inline std::vector<measurement::Measurement> RangeRows() {
  std::vector<measurement::Measurement> rows;
  std::mt19937 random(30);
  double p = 1005, t = 3;
  for (const auto& [first, end] :
       {std::pair{QDate(2024, 2, 20), QDate(2024, 4, 10)}, std::pair{QDate(2024, 10, 20), QDate(2024, 11, 3)}}) {
    const qint64 to = Local(end, QTime(0, 0)).toMSecsSinceEpoch();
    for (qint64 ms = Local(first, QTime(0, 0)).toMSecsSinceEpoch() + 417; ms < to; ms += 433000) {
      const QDateTime time = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
      const QDate d = time.date();
      if (d == QDate(2024, 3, 5) && time.time().hour() >= 7 && time.time().hour() < 12) continue;
      if (d == QDate(2024, 3, 20) || d == QDate(2024, 3, 21)) continue;
      p += (int(random() % 9) - 4) * 0.5;
      t += (int(random() % 7) - 3) * 0.25;
      rows.push_back(At(time, p, t));
    }
  }
  return rows;
}

struct RangeCase {
  const char* what;
  TimeRange range;
};

inline std::vector<RangeCase> RangeCases() {
  const auto at = [](int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0) {
    return Local(QDate(y, m, d), QTime(h, min, s, ms));
  };
  return {
      {"everything", {at(2024, 1, 1), at(2025, 1, 1)}},
      {"the leap day", LocalDays(QDate(2024, 2, 29), QDate(2024, 2, 29))},
      {"the week of the spring change", LocalDays(QDate(2024, 3, 25), QDate(2024, 3, 31))},
      {"the spring day", LocalDays(QDate(2024, 3, 31), QDate(2024, 3, 31))},
      {"the autumn day", LocalDays(QDate(2024, 10, 27), QDate(2024, 10, 27))},
      {"around the autumn change, mid-hour", {at(2024, 10, 26, 22, 41, 3, 250), at(2024, 10, 29, 4, 7, 59)}},
      {"mid-hour start and end over weeks", {at(2024, 2, 23, 10, 17, 23, 500), at(2024, 3, 30, 16, 42, 5)}},
      {"within one hour", {at(2024, 3, 2, 13, 5), at(2024, 3, 2, 13, 55)}},
      {"thirty hours", {at(2024, 3, 10, 6, 30), at(2024, 3, 11, 12, 30)}},
      {"starting in the two-day gap", {at(2024, 3, 20, 12), at(2024, 3, 27, 12)}},
      {"the five-hour gap alone", {at(2024, 3, 5, 7, 10), at(2024, 3, 5, 11, 50)}},
      {"before any row", {at(2023, 5, 1), at(2023, 6, 1)}},
      {"between the two stretches", {at(2024, 5, 1), at(2024, 9, 1)}},
      {"in UTC, from a row's own millisecond",
       {QDateTime(QDate(2024, 2, 26), QTime(23, 0, 0, 0), Qt::UTC),
        QDateTime(QDate(2024, 3, 14), QTime(9, 0), Qt::UTC)}},
      {"given at another offset",
       {QDateTime(QDate(2024, 10, 21), QTime(0, 0), Qt::OffsetFromUTC, 5 * 3600),
        QDateTime(QDate(2024, 11, 2), QTime(0, 0), Qt::OffsetFromUTC, 5 * 3600)}},
  };
}

inline void ExpectSameChange(const std::optional<Change>& found, const std::optional<Change>& scanned,
                             const char* what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(found.has_value(), scanned.has_value());
  if (!found) return;
  EXPECT_TRUE(SameBits(found->amount, scanned->amount)) << found->amount << " " << scanned->amount;
  EXPECT_EQ(found->from.toMSecsSinceEpoch(), scanned->from.toMSecsSinceEpoch());
  EXPECT_EQ(found->to.toMSecsSinceEpoch(), scanned->to.toMSecsSinceEpoch());
  EXPECT_EQ(found->from.offsetFromUtc(), scanned->from.offsetFromUtc());
}

// The statistics from the summaries are the scan's: everything exactly but
// the mean, whose sum is added in another order.
inline void ExpectSameStatistics(ArchiveReader& reader, const QString& station, const TimeRange& range) {
  const auto found = reader.Statistics(station, range);
  ASSERT_TRUE(found) << reader.Error().detail.toStdString();
  const auto scanned = reader.ScanStatistics(station, range);
  ASSERT_TRUE(scanned) << reader.Error().detail.toStdString();
  ASSERT_EQ(found->count, scanned->count);
  if (scanned->count == 0) return;
  EXPECT_EQ(found->first, scanned->first);
  EXPECT_EQ(found->last, scanned->last);
  EXPECT_EQ(found->first.offsetFromUtc(), scanned->first.offsetFromUtc());
  for (bool pressure : {true, false}) {
    SCOPED_TRACE(pressure ? "pressure" : "temperature");
    const ValueStatistics& f = pressure ? found->pressure : found->temperature;
    const ValueStatistics& s = pressure ? scanned->pressure : scanned->temperature;
    EXPECT_TRUE(SameBits(f.spread.min, s.spread.min));
    EXPECT_TRUE(SameBits(f.spread.max, s.spread.max));
    EXPECT_EQ(f.spread.minAt, s.spread.minAt);
    EXPECT_EQ(f.spread.maxAt, s.spread.maxAt);
    EXPECT_NEAR(f.spread.mean, s.spread.mean, 1e-12 * std::abs(s.spread.mean) + 1e-12);
    EXPECT_TRUE(SameBits(f.range, s.range));
    ExpectSameChange(f.largestFall3h, s.largestFall3h, "fall 3h");
    ExpectSameChange(f.largestRise3h, s.largestRise3h, "rise 3h");
    ExpectSameChange(f.largestFall24h, s.largestFall24h, "fall 24h");
    ExpectSameChange(f.largestRise24h, s.largestRise24h, "rise 24h");
  }
}

}  // namespace kestrova::archive::testing
