// kill -9 of a process while it archives, at random moments, then what the
// station does at its next start: the journals fed to the archive again.
// After every kill the archive passes SQLite's integrity check, holds every
// journalled row exactly once with its exact values, and its summaries agree
// with a recount of its rows.
//
// Runs with TZ=Europe/Amsterdam.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "archive_support.h"
#include "formats/journal/journal_reader.h"
#include "kill_rows.h"
#include "station/journal/day_journal.h"

namespace kestrova::archive {
namespace {

using namespace std::chrono_literals;

QString IntegrityCheck(const QString& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  QString result;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK) {
    while (sqlite3_step(s) == SQLITE_ROW)
      result += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  } else {
    result = QString::fromUtf8(sqlite3_errmsg(db));
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return result;
}

TEST(ArchiveKill, EveryJournalledRowIsInTheArchiveOnceAfterEachKill) {
  testing::ArchiveFile file;
  const QString journals = file.dir.filePath("state/kestrova");
  const quint32 seed = QRandomGenerator::global()->generate();
  SCOPED_TRACE("seed " + std::to_string(seed));
  QRandomGenerator random(seed);

  int journalled = 0;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    QProcess child;
    child.start(KESTROVA_KILL_CHILD, {journals, file.Path(), QString::number(journalled)});
    ASSERT_TRUE(child.waitForStarted(5000));
    QThread::msleep(40 + random.bounded(400));
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    child.waitForFinished(5000);

    // The start: every journal read and fed to the archive again.
    std::vector<measurement::Measurement> rows;
    for (const QString& name : QDir(journals).entryList({"*.journal"}, QDir::Files, QDir::Name)) {
      for (const auto& e : station::journal::ReadJournal(journals + "/" + name, {}).entries) {
        measurement::Measurement m;
        m.time = e.time;
        m.pressure = e.pressure;
        m.temperature = e.temperature;
        rows.push_back(m);
      }
    }
    ASSERT_GE(int(rows.size()), journalled);  // killed before its first row, at times
    journalled = int(rows.size());
    if (rows.empty()) continue;  // nothing journalled yet: no archive to look at
    {
      // In parts, as the queue holds a limited number of rows.
      ArchiveWriter writer(file.Factory());
      for (size_t at = 0; at < rows.size(); at += 50000) {
        const std::vector<measurement::Measurement> part(rows.begin() + at,
                                                         rows.begin() + std::min(at + 50000, rows.size()));
        EXPECT_EQ(writer.Add("kill-station", part), qsizetype(part.size()));
        ASSERT_TRUE(writer.WaitUntilArchived(60s)) << writer.Status().detail.toStdString();
      }
    }
    EXPECT_EQ(IntegrityCheck(file.Path()), "ok");

    ArchiveReader reader(file.Factory());
    const auto archived = reader.Rows("kill-station", {rows.front().time, rows.back().time.addSecs(1)});
    ASSERT_TRUE(archived);
    ASSERT_EQ(archived->size(), rows.size());  // each once, nothing else
    for (size_t i = 0; i < rows.size(); ++i) {
      const measurement::Measurement expected = testing::KillRow(int(i));
      ASSERT_EQ(rows[i].time, expected.time);
      EXPECT_EQ((*archived)[i].time, expected.time);
      EXPECT_EQ((*archived)[i].pressure, expected.pressure);
      EXPECT_EQ((*archived)[i].temperature, expected.temperature);
    }
    // The summaries were written with their rows, or not at all.
    const testing::Recount recount(*archived);
    auto store = file.Open(StoreRole::Reader);
    const auto days = store->DaySummaries("kill-station", 0, 100000);
    ASSERT_EQ(days->size(), recount.days.size());
    for (const Summary& s : *days) {
      EXPECT_EQ(s.count, recount.days.at(DateOfDayNumber(s.key)).count);
      EXPECT_EQ(s.pressure.max.value, recount.days.at(DateOfDayNumber(s.key)).pMax->pressure);
    }
    const auto hours = store->HourSummaries("kill-station", 0, std::numeric_limits<qint64>::max());
    ASSERT_EQ(hours->size(), recount.hours.size());
    for (const Summary& s : *hours) EXPECT_EQ(s.count, recount.hours.at(s.key).count);
  }
  EXPECT_GT(journalled, 1000);
}

}  // namespace
}  // namespace kestrova::archive
