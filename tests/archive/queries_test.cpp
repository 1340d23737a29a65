// The views' queries against plain computations from the same rows: buckets
// (from the summaries where the step allows, from the rows otherwise),
// statistics with the largest falls and rises, and the CSV export's bytes.
//
// Runs with TZ=Europe/Amsterdam.
#include <gtest/gtest.h>

#include <QBuffer>
#include <cmath>
#include <map>
#include <random>

#include "archive/archive_reader.h"
#include "archive/csv_export.h"
#include "archive_support.h"

namespace kestrova::archive {
namespace {

using testing::ArchiveFile;
using testing::At;
using testing::Local;

void WriteAll(ArchiveFile& file, const QString& station, const std::vector<measurement::Measurement>& ms) {
  std::vector<StationRow> rows;
  for (const auto& m : ms) rows.push_back({station, *ToStoredRow(m)});
  auto store = file.Open();
  ASSERT_TRUE(store->Write(rows)) << store->Error().detail.toStdString();
}

// A week around the autumn change and the spring day, a row every 61 s with a
// gap of a few hours, values that wander and repeat.
std::vector<measurement::Measurement> Rows() {
  std::vector<measurement::Measurement> rows;
  std::mt19937 random(7);
  double p = 1010, t = 12;
  for (const auto& [first, days] : {std::pair{QDate(2024, 10, 24), 6}, std::pair{QDate(2024, 3, 30), 3}}) {
    const qint64 end = Local(first.addDays(days), QTime(0, 0)).toMSecsSinceEpoch();
    for (qint64 ms = Local(first, QTime(0, 0)).toMSecsSinceEpoch() + 7; ms < end; ms += 61000) {
      const QDateTime time = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
      if (time.date() == first.addDays(1) && time.time().hour() >= 10 && time.time().hour() < 14) continue;  // off
      p += (int(random() % 21) - 10) * 0.1;
      t += (int(random() % 9) - 4) * 0.05;
      rows.push_back(At(time, p, t));
    }
  }
  return rows;
}

struct Expected {
  qint64 count = 0;
  double pSum = 0, tSum = 0;
  double pMin = 0, pMax = 0, tMin = 0, tMax = 0;
  qint64 pMinAt = 0, pMaxAt = 0, tMinAt = 0, tMaxAt = 0;
};

void Take(Expected& e, const measurement::Measurement& m) {
  const qint64 at = m.time.toMSecsSinceEpoch();
  if (e.count++ == 0) {
    e.pMin = e.pMax = m.pressure;
    e.tMin = e.tMax = m.temperature;
    e.pMinAt = e.pMaxAt = e.tMinAt = e.tMaxAt = at;
  }
  e.pSum += m.pressure;
  e.tSum += m.temperature;
  // Rows come in time order: only a strictly better value moves an extreme.
  if (m.pressure < e.pMin) e.pMin = m.pressure, e.pMinAt = at;
  if (m.pressure > e.pMax) e.pMax = m.pressure, e.pMaxAt = at;
  if (m.temperature < e.tMin) e.tMin = m.temperature, e.tMinAt = at;
  if (m.temperature > e.tMax) e.tMax = m.temperature, e.tMaxAt = at;
}

TEST(ArchiveQueries, BucketsAgreeWithACountFromTheRows) {
  ArchiveFile file;
  const std::vector<measurement::Measurement> rows = Rows();
  WriteAll(file, "s", rows);
  ArchiveReader reader(file.Factory());

  const struct {
    const char* what;
    TimeRange range;
    qint64 step;
    bool localDays;  // buckets of whole local dates
  } cases[] = {
      {"hours over the autumn week (hour summaries)", LocalDays(QDate(2024, 10, 24), QDate(2024, 10, 29)), 3600, false},
      {"3 hours over the autumn week", LocalDays(QDate(2024, 10, 24), QDate(2024, 10, 29)), 3 * 3600, false},
      {"days over the autumn week (day summaries)", LocalDays(QDate(2024, 10, 24), QDate(2024, 10, 29)), 86400, true},
      {"2 days from the spring day on", LocalDays(QDate(2024, 3, 30), QDate(2024, 4, 1)), 2 * 86400, true},
      {"a week of days over both", LocalDays(QDate(2024, 3, 1), QDate(2024, 11, 30)), 7 * 86400, true},
      {"5 minutes over the autumn day (rows)", LocalDays(QDate(2024, 10, 27), QDate(2024, 10, 27)), 300, false},
      {"hours from 00:20 (rows)",
       {Local(QDate(2024, 10, 26), QTime(0, 20)), Local(QDate(2024, 10, 28), QTime(0, 20))},
       3600,
       false},
      {"a day from noon (rows)",
       {Local(QDate(2024, 3, 30), QTime(12, 0)), Local(QDate(2024, 4, 1), QTime(12, 0))},
       86400,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const qint64 fromMs = c.range.from.toMSecsSinceEpoch(), toMs = c.range.to.toMSecsSinceEpoch();
    std::map<qint64, Expected> expected;
    for (const auto& m : rows) {
      const qint64 ms = m.time.toMSecsSinceEpoch();
      if (ms < fromMs || ms >= toMs) continue;
      const qint64 index =
          c.localDays ? c.range.from.date().daysTo(m.time.date()) / (c.step / 86400) : (ms - fromMs) / (c.step * 1000);
      Take(expected[index], m);
    }
    const auto buckets = reader.Buckets("s", c.range, c.step);
    ASSERT_TRUE(buckets) << reader.Error().detail.toStdString();
    ASSERT_EQ(buckets->size(), expected.size());
    size_t i = 0;
    for (const auto& [index, e] : expected) {
      const Bucket& b = (*buckets)[i++];
      const QDateTime start = c.localDays ? Local(c.range.from.date().addDays(index * (c.step / 86400)), QTime(0, 0))
                                          : c.range.from.addSecs(index * c.step);
      EXPECT_EQ(b.start, start);
      EXPECT_EQ(b.count, e.count);
      EXPECT_NEAR(b.pressure.mean, e.pSum / e.count, 1e-9);
      EXPECT_NEAR(b.temperature.mean, e.tSum / e.count, 1e-9);
      EXPECT_EQ(b.pressure.min, e.pMin);
      EXPECT_EQ(b.pressure.max, e.pMax);
      EXPECT_EQ(b.temperature.min, e.tMin);
      EXPECT_EQ(b.temperature.max, e.tMax);
      EXPECT_EQ(b.pressure.minAt.toMSecsSinceEpoch(), e.pMinAt);
      EXPECT_EQ(b.pressure.maxAt.toMSecsSinceEpoch(), e.pMaxAt);
      EXPECT_EQ(b.temperature.minAt.toMSecsSinceEpoch(), e.tMinAt);
      EXPECT_EQ(b.temperature.maxAt.toMSecsSinceEpoch(), e.tMaxAt);
    }
  }
  // The autumn day is one bucket of 25 hours, the spring day one of 23.
  const auto days = reader.Buckets("s", LocalDays(QDate(2024, 10, 27), QDate(2024, 10, 27)), 86400);
  ASSERT_EQ(days->size(), 1u);
  EXPECT_EQ(days->front().start.secsTo(days->front().end), 25 * 3600);
  const auto daily = reader.DailySummaries("s", QDate(2024, 3, 30), QDate(2024, 4, 1));
  ASSERT_EQ(daily->size(), 3u);
  EXPECT_EQ((*daily)[1].date, QDate(2024, 3, 31));
  EXPECT_EQ((*daily)[1].count,
            std::count_if(rows.begin(), rows.end(), [](const auto& m) { return m.time.date() == QDate(2024, 3, 31); }));
}

// The largest change between two rows at most `windowMs` apart, by trying
// every pair.
double BruteChange(const std::vector<measurement::Measurement>& rows, qint64 windowMs, bool rise, bool pressure) {
  double best = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = i + 1; j < rows.size(); ++j) {
      if (rows[j].time.toMSecsSinceEpoch() - rows[i].time.toMSecsSinceEpoch() > windowMs) break;
      const double a = pressure ? rows[i].pressure : rows[i].temperature;
      const double b = pressure ? rows[j].pressure : rows[j].temperature;
      best = std::max(best, rise ? b - a : a - b);
    }
  }
  return best;
}

TEST(ArchiveQueries, StatisticsFindTheLargestFallsAndRisesWithinTheirHours) {
  ArchiveFile file;
  std::vector<measurement::Measurement> rows;
  std::mt19937 random(11);
  double p = 1000;
  QDateTime t = Local(QDate(2024, 1, 10), QTime(0, 0));
  for (int i = 0; i < 900; ++i) {
    t = t.addSecs(300 + (random() % 5 == 0 ? 3600 : 0));  // now and then a gap
    p += (int(random() % 41) - 20) * 0.05;
    rows.push_back(At(t, p, 20 - p / 100));
  }
  WriteAll(file, "s", rows);
  ArchiveReader reader(file.Factory());
  const TimeRange all{rows.front().time, rows.back().time.addSecs(1)};
  const auto stats = reader.Statistics("s", all);
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->count, qint64(rows.size()));

  for (bool pressure : {true, false}) {
    const ValueStatistics& v = pressure ? stats->pressure : stats->temperature;
    const struct {
      const char* what;
      const std::optional<Change>& found;
      qint64 hours;
      bool rise;
    } changes[] = {{"fall 3h", v.largestFall3h, 3, false},
                   {"rise 3h", v.largestRise3h, 3, true},
                   {"fall 24h", v.largestFall24h, 24, false},
                   {"rise 24h", v.largestRise24h, 24, true}};
    for (const auto& c : changes) {
      SCOPED_TRACE(std::string(pressure ? "pressure " : "temperature ") + c.what);
      ASSERT_TRUE(c.found);
      EXPECT_EQ(c.found->amount, BruteChange(rows, c.hours * 3600000, c.rise, pressure));
      EXPECT_LE(c.found->from.secsTo(c.found->to), c.hours * 3600);
      EXPECT_GT(c.found->from.secsTo(c.found->to), 0);
      auto valueAt = [&](const QDateTime& when) {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& m) { return m.time == when; });
        EXPECT_NE(it, rows.end());
        return pressure ? it->pressure : it->temperature;
      };
      EXPECT_EQ(c.rise ? valueAt(c.found->to) - valueAt(c.found->from) : valueAt(c.found->from) - valueAt(c.found->to),
                c.found->amount);
    }
    EXPECT_EQ(v.range, v.spread.max - v.spread.min);
  }
  const auto minIt =
      std::min_element(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.pressure < b.pressure; });
  EXPECT_EQ(stats->pressure.spread.min, minIt->pressure);
  EXPECT_EQ(stats->pressure.spread.minAt, minIt->time);

  // A steady value neither falls nor rises; an empty period has no rows.
  ArchiveFile steady;
  WriteAll(steady, "s", {At(t, 1000, 5), At(t.addSecs(60), 1000, 5)});
  ArchiveReader steadyReader(steady.Factory());
  const auto flat = steadyReader.Statistics("s", {t, t.addSecs(61)});
  EXPECT_FALSE(flat->pressure.largestFall3h);
  EXPECT_FALSE(flat->pressure.largestRise24h);
  EXPECT_EQ(steadyReader.Statistics("s", {t.addDays(1), t.addDays(2)})->count, 0);
}

TEST(ArchiveQueries, TheCsvExportNamesItsColumnsAndWritesTwoDecimals) {
  ArchiveFile file;
  WriteAll(file, "s",
           {At(QDateTime(QDate(2024, 10, 27), QTime(2, 30, 5, 123), Qt::OffsetFromUTC, 7200), 1013.25, -0.0, 4),
            At(QDateTime(QDate(2024, 10, 27), QTime(2, 10, 0), Qt::OffsetFromUTC, 3600), 0.1 + 0.2, 5e-324, 0),
            At(QDateTime(QDate(2024, 10, 27), QTime(3, 0, 0), Qt::OffsetFromUTC, 3600), 1000, 21.5, 10)});
  ArchiveReader reader(file.Factory());
  const TimeRange day = LocalDays(QDate(2024, 10, 27), QDate(2024, 10, 27));
  QByteArray raw;
  QBuffer rawOut(&raw);
  rawOut.open(QIODevice::WriteOnly);
  QString error;
  ASSERT_TRUE(ExportCsv(reader, "s", day, 0, rawOut, &error)) << error.toStdString();
  EXPECT_EQ(raw,
            "time (ISO 8601 with UTC offset),pressure (hPa),temperature (\xC2\xB0"
            "C),averaged readings (count)\n"
            "2024-10-27T02:30:05.123+02:00,1013.25,0.00,4\n"
            "2024-10-27T02:10:00.000+01:00,0.30,0.00,0\n"
            "2024-10-27T03:00:00.000+01:00,1000.00,21.50,10\n");

  QByteArray buckets;
  QBuffer bucketOut(&buckets);
  bucketOut.open(QIODevice::WriteOnly);
  ASSERT_TRUE(ExportCsv(reader, "s", day, 3600, bucketOut, &error)) << error.toStdString();
  EXPECT_EQ(
      buckets,
      "start (ISO 8601 with UTC offset),end (ISO 8601 with UTC offset),rows (count),"
      "pressure min (hPa),pressure mean (hPa),pressure max (hPa),"
      "temperature min (\xC2\xB0"
      "C),temperature mean (\xC2\xB0"
      "C),temperature max (\xC2\xB0"
      "C)\n"
      "2024-10-27T02:00:00.000+02:00,2024-10-27T02:00:00.000+01:00,1,1013.25,1013.25,1013.25,0.00,0.00,0.00\n"
      "2024-10-27T02:00:00.000+01:00,2024-10-27T03:00:00.000+01:00,1,0.30,0.30,0.30,0.00,0.00,0.00\n"
      "2024-10-27T03:00:00.000+01:00,2024-10-27T04:00:00.000+01:00,1,1000.00,1000.00,1000.00,21.50,21.50,21.50\n");
}

}  // namespace
}  // namespace kestrova::archive
