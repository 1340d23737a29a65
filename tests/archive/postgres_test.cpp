// The archive on a real PostgreSQL server, started by the test: exact values
// through the binary protocol, summaries against a recount, two stations
// writing at once while the server is stopped and started again (nothing
// lost, nothing doubled), statistics of any range from the summaries the same
// as the scan's, and a refused login.
//
// Runs with TZ=Europe/Amsterdam. Skipped, saying so, when the server's
// programs are not installed.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <random>
#include <thread>

#include "archive/archive_reader.h"
#include "archive/archive_settings.h"
#include "archive/archive_writer.h"
#include "archive/postgres_store.h"
#include "archive_support.h"
#include "postgres_server.h"
#include "range_cases.h"

namespace kestrova::archive {
namespace {

using namespace std::chrono_literals;
using testing::At;
using testing::Local;
using testing::SameBits;

class PostgresArchive : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new kestrova::testing::PostgresServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!server_->Available()) GTEST_SKIP() << "no PostgreSQL server: " << server_->Why().toStdString();
  }
  static ArchiveSettings Settings() {
    ArchiveSettings s;
    s.backend = Backend::Postgresql;
    s.host = "127.0.0.1";
    s.port = server_->Port();
    s.database = "postgres";
    s.user = kestrova::testing::PostgresServer::kUser;
    s.password = kestrova::testing::PostgresServer::kPassword;
    return s;
  }
  static StoreFactory Factory() { return MakeStoreFactory(Settings(), {}); }
  // Each test its own stations, so that tests share the one server.
  static QString Station(const char* name) {
    return QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/" + name;
  }

  static kestrova::testing::PostgresServer* server_;
};
kestrova::testing::PostgresServer* PostgresArchive::server_ = nullptr;

TEST_F(PostgresArchive, ValuesComeBackBitForBitAndARowIsAddedOnce) {
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kDenormal = std::numeric_limits<double>::denorm_min();
  const std::vector<measurement::Measurement> rows = {
      At(Local(QDate(2024, 5, 1), QTime(9, 5, 0, 123)), 1008.4123456789, 18.53, 4),
      At(Local(QDate(2024, 5, 1), QTime(9, 5, 5)), -0.0, kDenormal, 1),
      At(Local(QDate(2024, 5, 1), QTime(9, 5, 10)), kMax, -kMax, 0),
      At(Local(QDate(2024, 5, 1), QTime(9, 5, 15)), 0.1 + 0.2, -kDenormal, 10),
      At(QDateTime(QDate(2024, 5, 1), QTime(23, 59, 59, 999), Qt::OffsetFromUTC, 20700), 1000.5, 30.25, 5),
  };
  std::vector<StationRow> stored;
  for (const auto& m : rows) stored.push_back({Station("a"), *ToStoredRow(m)});
  auto store = Factory()(StoreRole::Writer);
  ASSERT_TRUE(store->Open()) << store->Error().detail.toStdString();
  EXPECT_EQ(store->Write(stored)->added, 5);
  const auto again = store->Write(stored);
  EXPECT_EQ(again->added, 0);
  EXPECT_EQ(again->alreadyThere, 5);

  ArchiveReader reader(Factory());
  const auto back =
      reader.Rows(Station("a"), {Local(QDate(2024, 5, 1), QTime(0, 0)), Local(QDate(2024, 5, 3), QTime(0, 0))});
  ASSERT_TRUE(back) << reader.Error().detail.toStdString();
  ASSERT_EQ(back->size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*back)[i].time, rows[i].time);
    EXPECT_EQ((*back)[i].time.offsetFromUtc(), rows[i].time.offsetFromUtc());
    EXPECT_TRUE(SameBits((*back)[i].pressure, rows[i].pressure));
    EXPECT_TRUE(SameBits((*back)[i].temperature, rows[i].temperature));
    EXPECT_EQ((*back)[i].averagingCount, rows[i].averagingCount);
  }
  EXPECT_TRUE(reader.Stations()->contains(Station("a")));

  // A batch of several pipelines, with rows already there scattered through
  // it: each result is counted against its own row.
  std::vector<StationRow> day;
  for (int i = 0; i < 2500; ++i)
    day.push_back(
        {Station("b"), *ToStoredRow(At(Local(QDate(2024, 6, 1), QTime(0, 0)).addSecs(30 * i), 1000 + i % 9, 20))});
  std::vector<StationRow> every7th;
  for (size_t i = 0; i < day.size(); i += 7) every7th.push_back(day[i]);
  ASSERT_TRUE(store->Write(every7th));
  const auto mixed = store->Write(day);
  ASSERT_TRUE(mixed) << store->Error().detail.toStdString();
  EXPECT_EQ(mixed->alreadyThere, qsizetype(every7th.size()));
  EXPECT_EQ(mixed->added, qsizetype(day.size() - every7th.size()));
  EXPECT_EQ(reader.RowsOfDay(Station("b"), QDate(2024, 6, 1)), 2500);
  const auto hours = reader.Buckets(Station("b"), LocalDays(QDate(2024, 6, 1), QDate(2024, 6, 1)), 3600);
  ASSERT_EQ(hours->size(), 21u);  // 2500 rows 30 s apart: 20 hours and a part
  for (size_t h = 0; h + 1 < hours->size(); ++h) EXPECT_EQ((*hours)[h].count, 120);
}

// The days' summaries kept as rows come in days out of order, with a few
// late rows after them: any range's statistics are the scan's.
TEST_F(PostgresArchive, StatisticsFromTheSummariesAreTheScans) {
  std::vector<StationRow> rows;
  for (const auto& m : testing::RangeRows()) rows.push_back({Station("s"), *ToStoredRow(m)});
  std::mt19937 random(7);
  std::vector<StationRow> late, early;
  for (const StationRow& r : rows) (random() % 50 == 0 ? late : early).push_back(r);
  std::vector<std::vector<StationRow>> batches;
  for (size_t i = 0; i < early.size(); i += 400)
    batches.emplace_back(early.begin() + i, early.begin() + std::min(early.size(), i + 400));
  std::shuffle(batches.begin(), batches.end(), random);
  batches.push_back(late);
  auto store = Factory()(StoreRole::Writer);
  ASSERT_TRUE(store->Open()) << store->Error().detail.toStdString();
  for (const auto& batch : batches) ASSERT_TRUE(store->Write(batch)) << store->Error().detail.toStdString();

  ArchiveReader reader(Factory());
  for (const testing::RangeCase& c : testing::RangeCases()) {
    SCOPED_TRACE(c.what);
    testing::ExpectSameStatistics(reader, Station("s"), c.range);
  }
}

// One station's rows, 3 every second of wall time, over a local day.
std::vector<measurement::Measurement> StationRows(int count, double base) {
  std::vector<measurement::Measurement> rows;
  for (int i = 0; i < count; ++i)
    rows.push_back(At(Local(QDate(2024, 10, 27), QTime(0, 0)).addSecs(i * 17), base + i % 13 * 0.5, 10 + i % 5));
  return rows;
}

TEST_F(PostgresArchive, TwoStationsLoseNothingAndDoubleNothingWhenTheServerGoesAway) {
  const WriterOptions options{200000, 500, 20ms, 300ms};
  ArchiveWriter north(Factory(), options), south(Factory(), options);
  std::mutex mutex;
  std::vector<ArchiveProblem> problems;
  for (ArchiveWriter* w : {&north, &south}) {
    QObject::connect(
        w, &ArchiveWriter::statusChanged, w,
        [&](const ArchiveStatus& s) {
          std::lock_guard lock(mutex);
          problems.push_back(s.problem);
        },
        Qt::DirectConnection);
  }
  const auto northRows = StationRows(1500, 1000), southRows = StationRows(1500, 990);
  std::atomic<int> fed{0};
  auto feed = [&](ArchiveWriter& writer, const QString& station, const std::vector<measurement::Measurement>& rows) {
    for (const auto& m : rows) {
      EXPECT_TRUE(writer.Add(station, m));
      ++fed;
      QThread::usleep(700);
    }
  };
  std::thread a([&] { feed(north, Station("north"), northRows); });
  std::thread b([&] { feed(south, Station("south"), southRows); });
  while (fed < 800) QThread::msleep(5);
  ASSERT_TRUE(server_->Stop());
  QThread::msleep(800);  // the stations go on measuring meanwhile
  ASSERT_TRUE(server_->Start()) << server_->Log().toStdString();
  a.join();
  b.join();
  ASSERT_TRUE(north.WaitUntilArchived(60s)) << north.Status().detail.toStdString();
  ASSERT_TRUE(south.WaitUntilArchived(60s)) << south.Status().detail.toStdString();
  {
    std::lock_guard lock(mutex);
    EXPECT_NE(std::find(problems.begin(), problems.end(), ArchiveProblem::Unreachable), problems.end())
        << "the server's absence went unnoticed";
    EXPECT_EQ(problems.back(), ArchiveProblem::None);
  }

  ArchiveReader reader(Factory());
  for (const auto& [station, rows] :
       {std::pair{Station("north"), &northRows}, std::pair{Station("south"), &southRows}}) {
    SCOPED_TRACE(station.toStdString());
    const auto back = reader.Rows(station, LocalDays(QDate(2024, 10, 26), QDate(2024, 10, 28)));
    ASSERT_TRUE(back) << reader.Error().detail.toStdString();
    ASSERT_EQ(back->size(), rows->size());
    for (size_t i = 0; i < rows->size(); ++i) {
      EXPECT_EQ((*back)[i].time, (*rows)[i].time);
      EXPECT_EQ((*back)[i].pressure, (*rows)[i].pressure);
    }
    // The summaries: with their rows, once each, across the autumn change.
    const testing::Recount recount(*rows);
    const auto days = reader.DailySummaries(station, QDate(2024, 10, 26), QDate(2024, 10, 28));
    ASSERT_EQ(days->size(), recount.days.size());
    for (const DaySummary& d : *days) {
      const auto& g = recount.days.at(d.date);
      EXPECT_EQ(d.count, g.count);
      EXPECT_EQ(d.pressure.min, g.pMin->pressure);
      EXPECT_EQ(d.pressure.minAt, g.pMin->time);
      EXPECT_EQ(d.temperature.max, g.tMax->temperature);
      EXPECT_NEAR(d.pressure.mean, g.pSum / g.count, 1e-9);
    }
    const auto hours = reader.Buckets(station, LocalDays(QDate(2024, 10, 27), QDate(2024, 10, 27)), 3600);
    ASSERT_EQ(hours->size(), recount.hours.size());
    for (const Bucket& h : *hours) EXPECT_EQ(h.count, recount.hours.at(h.start.toSecsSinceEpoch()).count);
  }
}

// A server whose processes are stopped keeps its connections open and never
// answers: a writer waiting for it ends at once when the station stops, and
// a new connection is given up within its bound, as unreachable.
TEST_F(PostgresArchive, AFrozenServerHoldsUpNeitherTheStopNorANewConnection) {
  const WriterOptions options{200000, 500, 20ms, 300ms};
  auto writer = std::make_unique<ArchiveWriter>(Factory(), options);
  const auto rows = StationRows(50, 1000);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(writer->Add(Station("frozen"), rows[i]));
  ASSERT_TRUE(writer->WaitUntilArchived(30s)) << writer->Status().detail.toStdString();

  ASSERT_TRUE(server_->Freeze(true));
  struct Thaw {
    ~Thaw() { server_->Freeze(false); }
  } thaw;
  for (size_t i = 10; i < rows.size(); ++i) ASSERT_TRUE(writer->Add(Station("frozen"), rows[i]));
  QThread::msleep(500);  // the batch is sent and its answer awaited
  EXPECT_GT(writer->Status().pending, 0);
  QElapsedTimer took;
  took.start();
  writer.reset();
  EXPECT_LT(took.elapsed(), 2000) << "the stop waited for the frozen server";

  auto store = Factory()(StoreRole::Reader);
  took.restart();
  EXPECT_FALSE(store->Open());
  EXPECT_LT(took.elapsed(), 15000);
  EXPECT_EQ(store->Error().problem, ArchiveProblem::Unreachable) << store->Error().detail.toStdString();
}

TEST_F(PostgresArchive, ARefusedLoginAndAnAbsentServerAreToldApart) {
  ArchiveSettings wrong = Settings();
  wrong.password = "not it";
  auto refused = OpenPostgresStore(wrong, StoreRole::Writer);
  EXPECT_FALSE(refused->Open());
  EXPECT_EQ(refused->Error().problem, ArchiveProblem::Refused) << refused->Error().detail.toStdString();

  ArchiveSettings away = Settings();
  away.port = 1;  // nothing listens there
  auto absent = OpenPostgresStore(away, StoreRole::Writer);
  EXPECT_FALSE(absent->Open());
  EXPECT_EQ(absent->Error().problem, ArchiveProblem::Unreachable) << absent->Error().detail.toStdString();

  ArchiveReader reader(MakeStoreFactory(away, {}));
  EXPECT_FALSE(reader.Stations());
  EXPECT_EQ(reader.Error().problem, ArchiveProblem::Unreachable);
}

}  // namespace
}  // namespace kestrova::archive
