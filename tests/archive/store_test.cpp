// The SQLite archive on a real file: exact values back, rows keyed by station
// and second, summaries that agree with a recount from the rows across
// daylight-saving days, leap days and year ends, reads beside a writer, and
// files that are not (or no longer) an archive.
//
// Runs with TZ=Europe/Amsterdam (set by the test's CMake entry).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "archive/archive_reader.h"
#include "archive_support.h"

namespace kestrova::archive {
namespace {

using testing::ArchiveFile;
using testing::At;
using testing::Local;
using testing::SameBits;

std::vector<StationRow> RowsOf(const QString& station, const std::vector<measurement::Measurement>& ms) {
  std::vector<StationRow> rows;
  for (const auto& m : ms) rows.push_back({station, *ToStoredRow(m)});
  return rows;
}

TEST(SqliteArchive, EveryValueAndTimeComesBackBitForBit) {
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kDenormal = std::numeric_limits<double>::denorm_min();
  const struct {
    const char* what;
    QDateTime time;
    double pressure;
    double temperature;
    int averaging;
  } cases[] = {
      {"an ordinary measurement", Local(QDate(2024, 5, 1), QTime(9, 5, 0, 123)), 1008.4123456789, 18.53, 4},
      {"minus zero", Local(QDate(2024, 5, 1), QTime(9, 5, 5)), -0.0, -0.0, 1},
      {"denormals", Local(QDate(2024, 5, 1), QTime(9, 5, 10)), kDenormal, -kDenormal, 10},
      {"the largest doubles", Local(QDate(2024, 5, 1), QTime(9, 5, 15)), kMax, -kMax, 0},
      {"not the double nearest 0.3", Local(QDate(2024, 5, 1), QTime(9, 5, 20)), 0.1 + 0.2, 1e-300, 2},
      {"integral values", Local(QDate(2024, 5, 1), QTime(9, 5, 25)), 1013.0, 20.0, 3},
      {"+05:45, last millisecond", QDateTime(QDate(2024, 5, 1), QTime(23, 59, 59, 999), Qt::OffsetFromUTC, 20700),
       1000.5, 30.25, 5},
      {"-09:30", QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::OffsetFromUTC, -34200), 990.0, -40.0, 6},
      {"+14:00", QDateTime(QDate(2024, 5, 2), QTime(1, 2, 3, 4), Qt::OffsetFromUTC, 50400), 1050.0, 45.0, 7},
      {"before 1970", QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 500), Qt::UTC), 1012.0, 5.0, 8},
  };
  ArchiveFile file;
  {
    auto store = file.Open();
    std::vector<StationRow> rows;
    for (const auto& c : cases)
      rows.push_back({"serial-1", *ToStoredRow(At(c.time, c.pressure, c.temperature, c.averaging))});
    const auto outcome = store->Write(rows);
    ASSERT_TRUE(outcome) << store->Error().detail.toStdString();
    EXPECT_EQ(outcome->added, qsizetype(std::size(cases)));
  }
  ArchiveReader reader(file.Factory());
  const auto rows =
      reader.Rows("serial-1", {QDateTime(QDate(1969, 1, 1), QTime(0, 0)), QDateTime(QDate(2025, 1, 1), QTime(0, 0))});
  ASSERT_TRUE(rows) << reader.Error().detail.toStdString();
  ASSERT_EQ(rows->size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto it = std::find_if(rows->begin(), rows->end(), [&](const measurement::Measurement& m) {
      return m.time.toMSecsSinceEpoch() == c.time.toMSecsSinceEpoch();
    });
    ASSERT_NE(it, rows->end());
    EXPECT_EQ(it->time.offsetFromUtc(), c.time.offsetFromUtc());
    EXPECT_TRUE(SameBits(it->pressure, c.pressure)) << it->pressure;
    EXPECT_TRUE(SameBits(it->temperature, c.temperature)) << it->temperature;
    EXPECT_EQ(it->averagingCount, c.averaging);
  }
}

TEST(SqliteArchive, ARowOfAStationAndSecondIsAddedOnce) {
  ArchiveFile file;
  auto store = file.Open();
  const QDateTime t = Local(QDate(2024, 5, 1), QTime(9, 5, 0, 123));
  ASSERT_EQ(store->Write(RowsOf("a", {At(t, 1008.4, 18.5)}))->added, 1);
  const struct {
    const char* what;
    QString station;
    measurement::Measurement m;
    qsizetype added;
  } cases[] = {
      {"the same row again", "a", At(t, 1008.4, 18.5), 0},
      {"the day file's row of it: no milliseconds, rounded", "a", At(t.addMSecs(-123), 1008.0, 18.0, 0), 0},
      {"the next second", "a", At(t.addSecs(1), 1008.4, 18.5), 1},
      {"another station, the same time", "b", At(t, 1010.0, 17.0), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto outcome = store->Write(RowsOf(c.station, {c.m}));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->added, c.added);
    EXPECT_EQ(outcome->alreadyThere, 1 - c.added);
  }
  ArchiveReader reader(file.Factory());
  const auto rows = reader.Rows("a", LocalDays(QDate(2024, 5, 1), QDate(2024, 5, 1)));
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].pressure, 1008.4);  // the first one stays
  EXPECT_EQ(reader.RowsOfDay("a", QDate(2024, 5, 1)), 2);
  EXPECT_EQ(reader.RowsOfDay("b", QDate(2024, 5, 1)), 1);
  EXPECT_EQ(reader.Stations(), (QStringList{"a", "b"}));
}

// Rows every 7 minutes and 13 seconds through each day, in this machine's
// time zone, with values that repeat (so extremes tie) and some at odd
// offsets; written in a shuffled order in several transactions.
std::vector<measurement::Measurement> DaysOfRows(const std::vector<QDate>& days) {
  std::vector<measurement::Measurement> rows;
  int i = 0;
  for (const QDate& day : days) {
    const qint64 end = Local(day.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
    for (qint64 ms = Local(day, QTime(0, 0)).toMSecsSinceEpoch(); ms < end; ms += 433000, ++i) {
      rows.push_back(At(QDateTime::fromMSecsSinceEpoch(ms + i % 7, Qt::LocalTime), 1000 + (i * 37 % 11) * 0.5,
                        -5 + (i * 13 % 17) * 0.25));
    }
  }
  return rows;
}

TEST(SqliteArchive, SummariesAgreeWithARecountFromTheRows) {
  ASSERT_EQ(Local(QDate(2024, 7, 1), QTime(12, 0)).offsetFromUtc(), 7200) << "needs TZ=Europe/Amsterdam";
  const std::vector<QDate> days = {
      QDate(2024, 3, 31),                                          // spring: 23 hours
      QDate(2024, 10, 27),                                         // autumn: 25 hours, 02:00-03:00 twice
      QDate(2024, 2, 28),  QDate(2024, 2, 29), QDate(2024, 3, 1),  // a leap day
      QDate(2023, 12, 31), QDate(2024, 1, 1),                      // a year end
      QDate(2024, 6, 15),
  };
  std::vector<measurement::Measurement> rows = DaysOfRows(days);
  // A station abroad for a day: its own offsets decide its hours and date.
  for (int offset : {20700, -34200, 50400}) {
    for (int h = 0; h < 30; ++h) {
      rows.push_back(
          At(QDateTime(QDate(2024, 6, 15), QTime(0, 10), Qt::OffsetFromUTC, offset).addSecs(h * 3000 + offset % 7),
             1001 + h % 3, 10 - h % 4));
    }
  }
  std::vector<measurement::Measurement> shuffled = rows;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(18));

  ArchiveFile file;
  auto store = file.Open();
  for (size_t at = 0; at < shuffled.size(); at += 97) {
    const std::vector<measurement::Measurement> part(shuffled.begin() + at,
                                                     shuffled.begin() + std::min(at + 97, shuffled.size()));
    ASSERT_TRUE(store->Write(RowsOf("s", part))) << store->Error().detail.toStdString();
  }
  // Sums are compared in the order the rows were written.
  const testing::Recount recount(shuffled);

  auto expectGroup = [](const Summary& s, const testing::Recount::Group& g) {
    EXPECT_EQ(s.count, g.count);
    EXPECT_NEAR(s.pressure.sum, g.pSum, 1e-9 * std::abs(g.pSum));
    EXPECT_NEAR(s.temperature.sum, g.tSum, 1e-9 * std::max(1.0, std::abs(g.tSum)));
    const struct {
      const Extreme& stored;
      const measurement::Measurement* row;
      double value;
    } extremes[] = {{s.pressure.min, g.pMin, g.pMin->pressure},
                    {s.pressure.max, g.pMax, g.pMax->pressure},
                    {s.temperature.min, g.tMin, g.tMin->temperature},
                    {s.temperature.max, g.tMax, g.tMax->temperature}};
    for (const auto& e : extremes) {
      EXPECT_EQ(e.stored.value, e.value);
      EXPECT_EQ(e.stored.atMs, e.row->time.toMSecsSinceEpoch());
      EXPECT_EQ(e.stored.atOffset, e.row->time.offsetFromUtc());
    }
  };

  auto reader = file.Open(StoreRole::Reader);
  const auto hours = reader->HourSummaries("s", std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
  ASSERT_TRUE(hours);
  ASSERT_EQ(hours->size(), recount.hours.size());
  for (const Summary& s : *hours) {
    SCOPED_TRACE(QDateTime::fromSecsSinceEpoch(s.key).toString(Qt::ISODate).toStdString());
    ASSERT_TRUE(recount.hours.count(s.key));
    expectGroup(s, recount.hours.at(s.key));
  }
  // The autumn night's doubled hour is two summaries, the spring night's skipped one none.
  auto hoursAt = [&](const QDate& date, int hour) {
    return std::count_if(hours->begin(), hours->end(), [&](const Summary& s) {
      const QDateTime local = QDateTime::fromSecsSinceEpoch(s.key, Qt::OffsetFromUTC, s.utcOffset);
      return local.date() == date && local.time() == QTime(hour, 0);
    });
  };
  EXPECT_EQ(hoursAt(QDate(2024, 10, 27), 2), 2);
  EXPECT_EQ(hoursAt(QDate(2024, 3, 31), 2), 0);
  EXPECT_EQ(hoursAt(QDate(2024, 3, 31), 3), 1);

  const auto daySummaries = reader->DaySummaries("s", DayNumberOf(QDate(2023, 1, 1)), DayNumberOf(QDate(2025, 1, 1)));
  ASSERT_TRUE(daySummaries);
  ASSERT_EQ(daySummaries->size(), recount.days.size());
  for (const Summary& s : *daySummaries) {
    SCOPED_TRACE(DateOfDayNumber(s.key).toString(Qt::ISODate).toStdString());
    ASSERT_TRUE(recount.days.count(DateOfDayNumber(s.key)));
    expectGroup(s, recount.days.at(DateOfDayNumber(s.key)));
  }
  const auto& spring = recount.days.at(QDate(2024, 3, 31));
  const auto& autumnDay = recount.days.at(QDate(2024, 10, 27));
  EXPECT_LT(spring.count, autumnDay.count);  // 23 and 25 hours of rows
}

TEST(SqliteArchive, ReadsDoNotWaitForAWriteInProgress) {
  ArchiveFile file;
  const QDateTime t = Local(QDate(2024, 5, 1), QTime(9, 0));
  ASSERT_TRUE(file.Open()->Write(RowsOf("s", {At(t, 1000, 10)})));

  // Another program holds the write lock in the middle of a transaction.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(file.Path()).constData(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; DELETE FROM reading;", nullptr, nullptr, nullptr), SQLITE_OK);

  ArchiveReader reader(file.Factory());
  QElapsedTimer timer;
  timer.start();
  const auto rows = reader.Rows("s", LocalDays(QDate(2024, 5, 1), QDate(2024, 5, 1)));
  EXPECT_LT(timer.elapsed(), 500);
  ASSERT_TRUE(rows) << reader.Error().detail.toStdString();
  EXPECT_EQ(rows->size(), 1u);  // the last committed state

  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

QByteArray Content(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(SqliteArchive, ADamagedFileIsSetAsideWholeAndANewOneStarted) {
  const QByteArray garbage = QByteArray("not a database at all, ") + QByteArray(5000, 'x');
  ArchiveFile file;
  QDir().mkpath(QFileInfo(file.Path()).absolutePath());
  {
    QFile f(file.Path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(garbage);
  }
  auto store = file.Open();
  ASSERT_TRUE(store->Error().problem == ArchiveProblem::None || store->Error().problem == ArchiveProblem::Damaged);
  const QString aside = store->SetAside();
  ASSERT_FALSE(aside.isEmpty());
  EXPECT_TRUE(QFileInfo(aside).fileName().startsWith("archive-damaged-")) << aside.toStdString();
  EXPECT_TRUE(aside.endsWith(".sqlite"));
  EXPECT_EQ(Content(aside), garbage);
  EXPECT_TRUE(store->Write(RowsOf("s", {At(Local(QDate(2024, 5, 1), QTime(9, 0)), 1000, 10)})));

  // A second damaged file the same second gets a name of its own.
  store.reset();
  QFile::remove(file.Path());
  QFile::remove(file.Path() + "-wal");
  QFile::remove(file.Path() + "-shm");
  {
    QFile f(file.Path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("second");
  }
  auto again = file.Open();
  EXPECT_NE(again->SetAside(), aside);
  EXPECT_EQ(Content(aside), garbage);
  EXPECT_EQ(Content(again->SetAside()), "second");
}

TEST(SqliteArchive, DamageFoundWhileWritingSetsTheFileAsideWithItsLog) {
  ArchiveFile file;
  std::vector<measurement::Measurement> rows;
  for (int i = 0; i < 3000; ++i)
    rows.push_back(At(Local(QDate(2024, 5, 1), QTime(0, 0)).addSecs(5 * i), 1000 + i % 50, 10));
  {
    auto store = file.Open();
    ASSERT_TRUE(store->Write(RowsOf("s", rows)));
  }
  {
    // Everything into the main file, then a page of rows overwritten.
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(file.Path()).constData(), &db);
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QFile f(file.Path());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_GT(f.size(), 40000);
    f.seek(8 * 4096);
    f.write(QByteArray(4096, '\x5a'));
  }
  const QByteArray damaged = Content(file.Path());
  auto store = file.Open();
  std::vector<measurement::Measurement> more;
  for (int i = 0; i < 3000; ++i) more.push_back(At(Local(QDate(2024, 5, 1), QTime(0, 0)).addSecs(5 * i + 2), 1000, 10));
  const auto outcome = store->Write(RowsOf("s", more));
  ASSERT_FALSE(outcome);
  EXPECT_EQ(store->Error().problem, ArchiveProblem::Damaged) << store->Error().detail.toStdString();
  ASSERT_FALSE(store->SetAside().isEmpty());
  EXPECT_EQ(Content(store->SetAside()), damaged);
  EXPECT_FALSE(QFileInfo::exists(file.Path()));
  // The next open starts a new archive.
  auto fresh = file.Open();
  EXPECT_EQ(fresh->Error().problem, ArchiveProblem::None);
  EXPECT_TRUE(fresh->Write(RowsOf("s", more)));
}

TEST(SqliteArchive, AnArchiveOfANewerVersionIsLeftAlone) {
  ArchiveFile file;
  file.Open();
  sqlite3* db = nullptr;
  sqlite3_open(QFile::encodeName(file.Path()).constData(), &db);
  sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);  // a version not known yet
  sqlite3_close(db);
  const QByteArray before = Content(file.Path());

  auto store = OpenSqliteStore(file.Path(), StoreRole::Writer);
  EXPECT_FALSE(store->Open());
  EXPECT_EQ(store->Error().problem, ArchiveProblem::NewerVersion);
  EXPECT_TRUE(store->SetAside().isEmpty());
  EXPECT_EQ(Content(file.Path()), before);
  ArchiveReader reader(file.Factory());
  EXPECT_FALSE(reader.Stations());
  EXPECT_EQ(reader.Error().problem, ArchiveProblem::NewerVersion);
}

TEST(SqliteArchive, AReaderFindsNoArchiveYetEmptyAndSeesItOnceMade) {
  ArchiveFile file;
  ArchiveReader reader(file.Factory());
  EXPECT_EQ(reader.Stations(), QStringList());
  EXPECT_EQ(reader.Rows("s", LocalDays(QDate(2024, 5, 1), QDate(2024, 5, 1)))->size(), 0u);
  EXPECT_FALSE(QFileInfo::exists(file.Path()));  // a reader makes nothing
  ASSERT_TRUE(file.Open()->Write(RowsOf("s", {At(Local(QDate(2024, 5, 1), QTime(9, 0)), 1000, 10)})));
  EXPECT_EQ(reader.Stations(), QStringList{"s"});
}

}  // namespace
}  // namespace kestrova::archive
