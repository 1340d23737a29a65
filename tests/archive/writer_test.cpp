// The writer's thread: handing over never waits, rows go in in the order
// they came, and an archive that cannot be written (a read-only folder, a
// full disk, a lock, a damaged file, a server away) keeps the rows queued and
// says why, until it can be written again.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <cmath>
#include <mutex>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "archive_support.h"

namespace kestrova::archive {
namespace {

using namespace std::chrono_literals;
using testing::ArchiveFile;
using testing::At;
using testing::Local;

const WriterOptions kFastRetries{200000, 5000, 10ms, 50ms};

measurement::Measurement Row(int i) {
  return At(Local(QDate(2024, 5, 1), QTime(0, 0)).addSecs(5 * i), 1000 + i % 100 * 0.1, 10 + i % 7);
}

// Collects what the writer signals, from whichever thread it comes.
struct Signals {
  explicit Signals(ArchiveWriter& writer) {
    QObject::connect(
        &writer, &ArchiveWriter::archived, &writer,
        [this](const ArchivedBatch& b) {
          std::lock_guard lock(mutex);
          batches.push_back(b);
        },
        Qt::DirectConnection);
    QObject::connect(
        &writer, &ArchiveWriter::statusChanged, &writer,
        [this](const ArchiveStatus& s) {
          std::lock_guard lock(mutex);
          statuses.push_back(s);
        },
        Qt::DirectConnection);
  }
  qsizetype Added() {
    std::lock_guard lock(mutex);
    qsizetype n = 0;
    for (const auto& b : batches) n += b.added;
    return n;
  }
  bool SawProblem(ArchiveProblem problem) {
    std::lock_guard lock(mutex);
    return std::any_of(statuses.begin(), statuses.end(), [&](const ArchiveStatus& s) { return s.problem == problem; });
  }
  std::mutex mutex;
  std::vector<ArchivedBatch> batches;
  std::vector<ArchiveStatus> statuses;
};

bool WaitFor(const std::function<bool()>& condition, int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > ms) return false;
    QThread::msleep(5);
  }
  return true;
}

TEST(ArchiveWriter, RowsHandedOverAreArchivedWithTheirSignals) {
  ArchiveFile file;
  ArchiveWriter writer(file.Factory());
  Signals seen(writer);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(writer.Add("s", Row(i)));
  ASSERT_TRUE(writer.WaitUntilArchived(30s));
  EXPECT_EQ(seen.Added(), 1000);
  EXPECT_TRUE(writer.Status().Ok());
  EXPECT_EQ(writer.Pending(), 0);
  {
    std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.batches.front().first, Row(0).time);
    EXPECT_EQ(seen.batches.back().last, Row(999).time);
    EXPECT_TRUE(seen.statuses.empty());  // never anything but fine
  }
  // Fed again (a journal at start-up): nothing added, all reported there.
  std::vector<measurement::Measurement> again;
  for (int i = 0; i < 1000; ++i) again.push_back(Row(i));
  EXPECT_EQ(writer.Add("s", again), 1000);
  ASSERT_TRUE(writer.WaitUntilArchived(30s));
  EXPECT_EQ(seen.Added(), 1000);

  ArchiveReader reader(file.Factory());
  EXPECT_EQ(reader.RowsOfDay("s", QDate(2024, 5, 1)), 1000);
  EXPECT_EQ(reader.MissingRows("s", again)->size(), 0u);
  again.push_back(Row(5000));
  EXPECT_EQ(reader.MissingRows("s", again), std::vector<size_t>{1000});
}

TEST(ArchiveWriter, RowsTheArchiveCannotHoldAreRefusedAtOnce) {
  ArchiveFile file;
  ArchiveWriter writer(file.Factory());
  measurement::Measurement bad = Row(1);
  bad.pressure = std::nan("");
  EXPECT_FALSE(writer.Add("s", bad));
  bad = Row(2);
  bad.time = QDateTime();
  EXPECT_FALSE(writer.Add("s", bad));
  EXPECT_EQ(writer.Pending(), 0);
}

// Each real failure: the row waits, the status says why; once the cause is
// gone the row is archived and the status is fine again.
TEST(ArchiveWriter, AnArchiveThatCannotBeWrittenKeepsTheRowsAndSaysWhy) {
  struct Case {
    const char* what;
    ArchiveProblem problem;
    // Makes the failure; returns the path of the archive. Empty: skip.
    std::function<QString(testing::SmallDisk&, sqlite3**)> cause;
    std::function<void(testing::SmallDisk&, sqlite3*)> cure;
  };
  const Case cases[] = {
      {"read-only folder", ArchiveProblem::ReadOnly,
       [](testing::SmallDisk& disk, sqlite3**) {
         return disk.ReadOnly(true) ? disk.Path("kestrova/archive.sqlite") : QString();
       },
       [](testing::SmallDisk& disk, sqlite3*) { disk.ReadOnly(false); }},
      {"full disk", ArchiveProblem::DiskFull,
       [](testing::SmallDisk& disk, sqlite3**) {
         const QString path = disk.Path("kestrova/archive.sqlite");
         OpenSqliteStore(path, StoreRole::Writer)->Open();
         disk.Fill();
         return path;
       },
       [](testing::SmallDisk& disk, sqlite3*) { disk.Release(); }},
      {"locked by another program", ArchiveProblem::Locked,
       [](testing::SmallDisk& disk, sqlite3** other) {
         const QString path = disk.Path("kestrova/archive.sqlite");
         OpenSqliteStore(path, StoreRole::Writer)->Open();
         sqlite3_open(QFile::encodeName(path).constData(), other);
         sqlite3_exec(*other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
         return path;
       },
       [](testing::SmallDisk&, sqlite3* other) { sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::SmallDisk disk("1m");
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs (needs root): " << disk.Error();
    sqlite3* other = nullptr;
    const QString path = c.cause(disk, &other);
    ASSERT_FALSE(path.isEmpty());
    {
      ArchiveWriter writer([path](StoreRole role) { return OpenSqliteStore(path, role); }, kFastRetries);
      Signals seen(writer);
      std::vector<measurement::Measurement> rows;
      for (int i = 0; i < 2000; ++i) rows.push_back(Row(i));
      QElapsedTimer handOver;
      handOver.start();
      EXPECT_EQ(writer.Add("s", rows), 2000);
      EXPECT_LT(handOver.elapsed(), 200);
      EXPECT_TRUE(WaitFor([&] { return writer.Status().problem == c.problem; }))
          << ProblemName(writer.Status().problem).toStdString() << ": " << writer.Status().detail.toStdString();
      EXPECT_TRUE(seen.SawProblem(c.problem));
      EXPECT_EQ(writer.Pending(), 2000);

      c.cure(disk, other);
      EXPECT_TRUE(writer.WaitUntilArchived(20s)) << writer.Status().detail.toStdString();
      EXPECT_TRUE(writer.Status().Ok());
      EXPECT_TRUE(seen.SawProblem(ArchiveProblem::None));
      EXPECT_EQ(seen.Added(), 2000);
    }
    if (other) sqlite3_close(other);
  }
}

TEST(ArchiveWriter, ADamagedFileIsSetAsideAndTheRowsGoToANewOne) {
  ArchiveFile file;
  QDir().mkpath(QFileInfo(file.Path()).absolutePath());
  QFile garbage(file.Path());
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  garbage.write(QByteArray(8192, '\x13'));
  garbage.close();

  ArchiveWriter writer(file.Factory(), kFastRetries);
  Signals seen(writer);
  writer.Add("s", Row(1));
  ASSERT_TRUE(writer.WaitUntilArchived(10s));
  const ArchiveStatus status = writer.Status();
  EXPECT_TRUE(status.Ok());
  EXPECT_TRUE(status.setAside.contains("archive-damaged-")) << status.setAside.toStdString();
  EXPECT_EQ(QFileInfo(status.setAside).size(), 8192);
  EXPECT_EQ(seen.Added(), 1);
}

// A store in memory whose answers the test turns on and off.
struct FakeArchive {
  std::mutex mutex;
  std::vector<StationRow> rows;
  std::atomic<bool> reachable{false};
  std::atomic<bool> hangOnOpen{false};
  std::atomic<int> opened{0};
};

class FakeStore final : public ArchiveStore {
 public:
  explicit FakeStore(FakeArchive& archive) : archive_(archive) {}
  bool Open() override {
    ++archive_.opened;
    while (archive_.hangOnOpen && !interrupted_) QThread::msleep(1);
    if (interrupted_ || !archive_.reachable) return Fail();
    return true;
  }
  void Interrupt() override { interrupted_ = true; }
  const StoreError& Error() const override { return error_; }
  std::optional<WriteOutcome> Write(std::span<const StationRow> rows) override {
    if (!archive_.reachable) {
      Fail();
      return std::nullopt;
    }
    std::lock_guard lock(archive_.mutex);
    archive_.rows.insert(archive_.rows.end(), rows.begin(), rows.end());
    return WriteOutcome{static_cast<qsizetype>(rows.size()), 0};
  }
  bool ScanRows(const QString&, qint64, qint64, const RowVisitor&) override { return true; }
  std::optional<std::vector<Summary>> HourSummaries(const QString&, qint64, qint64) override { return {}; }
  std::optional<std::vector<Summary>> DaySummaries(const QString&, qint64, qint64) override { return {}; }
  std::optional<std::vector<StoredDay>> StoredDays(const QString&, qint64, qint64) override { return {}; }
  std::optional<std::vector<qint64>> Seconds(const QString&, qint64, qint64) override { return {}; }
  std::optional<QStringList> Stations() override { return {}; }

 private:
  bool Fail() {
    error_ = {ArchiveProblem::Unreachable, "the server does not answer"};
    return false;
  }
  FakeArchive& archive_;
  StoreError error_;
  std::atomic<bool> interrupted_{false};
};

TEST(ArchiveWriter, AServerAwayGetsTheRowsInOrderWhenItAnswersAgainAndAFullQueueRefuses) {
  FakeArchive archive;
  WriterOptions options = kFastRetries;
  options.queueLimit = 50;
  options.batchLimit = 7;
  ArchiveWriter writer([&](StoreRole) { return std::make_unique<FakeStore>(archive); }, options);
  Signals seen(writer);
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(writer.Add(i % 2 ? "b" : "a", Row(i)));
  EXPECT_FALSE(writer.Add("a", Row(50)));
  EXPECT_EQ(writer.Status().refused, 1);
  EXPECT_TRUE(WaitFor([&] { return writer.Status().problem == ArchiveProblem::Unreachable; }));
  EXPECT_TRUE(WaitFor([&] { return archive.opened >= 3; }));  // tried again, and again

  archive.reachable = true;
  ASSERT_TRUE(writer.WaitUntilArchived(10s));
  std::lock_guard lock(archive.mutex);
  ASSERT_EQ(archive.rows.size(), 50u);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(archive.rows[i].station, i % 2 ? "b" : "a");
    EXPECT_EQ(archive.rows[i].row, *ToStoredRow(Row(i)));
  }
  EXPECT_TRUE(writer.Status().Ok());
}

TEST(ArchiveWriter, EndingDoesNotWaitForAServerThatDoesNotAnswer) {
  FakeArchive archive;
  archive.hangOnOpen = true;
  QElapsedTimer timer;
  {
    ArchiveWriter writer([&](StoreRole) { return std::make_unique<FakeStore>(archive); }, kFastRetries);
    writer.Add("s", Row(1));
    ASSERT_TRUE(WaitFor([&] { return archive.opened == 1; }));
    timer.start();
  }
  EXPECT_LT(timer.elapsed(), 1000);
}

}  // namespace
}  // namespace kestrova::archive
