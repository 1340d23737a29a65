// The day survives the program: the real station against the simulated
// sensor, killed without warning, closed and started again, and started
// after a day whose files were never written.
#include <QList>
#include <QRegularExpression>

#include "formats/journal/journal_reader.h"
#include "station/journal/day_journal.h"
#include "tests/e2e/station_program.h"

namespace kestrova::testing {
namespace {

namespace journal = station::journal;

class JournalledStation : public StationProgram {
 protected:
  void SetUp() override {
    StationProgram::SetUp();
    ASSERT_TRUE(sensor_.Start((home_ + "/sim").toStdString(), "sensor",
                              {"--pressure", std::to_string(kTruePressure), "--temperature",
                               std::to_string(kTrueTemperature), "--drift", "0.5"}))
        << sensor_.Error();
  }

  QString JournalFolder() const { return home_ + "/.local/state/kestrova"; }
  std::vector<journal::JournalEntry> Entries(const QDate& day) const {
    return journal::ReadJournal(journal::JournalPath(JournalFolder(), day), {}).entries;
  }
  std::string LogText(const char* name) const { return ReadAll(QString::fromStdString(Log(name))).toStdString(); }

  // Waits until today's journal holds `count` measurements; the day it found them in.
  QDate WaitForEntries(Program& station, size_t count, const char* log) {
    const auto limit = std::chrono::steady_clock::now() + 5s * static_cast<int>(count) + 15s;
    while (station.Running() && std::chrono::steady_clock::now() < limit) {
      const QDate today = QDate::currentDate();
      if (Entries(today).size() >= count) return today;
      std::this_thread::sleep_for(100ms);
    }
    ADD_FAILURE() << "not " << count << " measurements in the journal; log:\n" << LogText(log);
    return {};
  }

  // The day's list file as rows of cells, CR LF checked.
  QList<QList<QByteArray>> ListRows(const QDate& day) const {
    QList<QList<QByteArray>> rows;
    const QByteArray bytes = ReadAll(DataFolder() + DayText(day) + ".txt");
    for (const QByteArray& line : bytes.split('\n')) {
      if (line.isEmpty()) continue;
      EXPECT_TRUE(line.endsWith('\r'));
      rows.append(line.chopped(1).split('\t'));
    }
    return rows;
  }

  static QByteArray TimeOf(const QList<QByteArray>& row) { return row.value(1).split(' ').last(); }
  static QByteArray TimeText(const QDateTime& t) {
    return QString("%1.%2.%3")
        .arg(t.time().hour())
        .arg(t.time().minute(), 2, 10, QChar('0'))
        .arg(t.time().second(), 2, 10, QChar('0'))
        .toLatin1();
  }

  // Every row numbered from 1 on.
  static void ExpectNumberedOn(const QList<QList<QByteArray>>& rows) {
    for (int i = 0; i < rows.size(); ++i) {
      ASSERT_EQ(rows[i].size(), 4) << "row " << i + 1;
      EXPECT_EQ(rows[i][0], QByteArray::number(i + 1));
    }
  }

  SimulatorProcess sensor_;
};

TEST_F(JournalledStation, AKillLosesNoRowAndTheNextRunNumbersOn) {
  Program first({kStationBinary}, Log("first.log"));
  ASSERT_TRUE(first.Started());
  const QDate day = WaitForEntries(first, 3, "first.log");
  ASSERT_TRUE(day.isValid());
  first.Signal(SIGKILL);
  first.WaitForEnd(10s);
  const std::vector<journal::JournalEntry> beforeKill = Entries(day);
  EXPECT_FALSE(QFile::exists(DataFolder() + DayText(day) + ".txt")) << "a kill writes no day file";

  Program second({kStationBinary}, Log("second.log"));
  ASSERT_TRUE(second.Started());
  WaitForEntries(second, beforeKill.size() + 2, "second.log");
  second.Signal(SIGTERM);
  ASSERT_EQ(second.WaitForEnd(60s), 0) << LogText("second.log");

  const auto rows = ListRows(day);
  ASSERT_GE(rows.size(), static_cast<qsizetype>(beforeKill.size() + 2));
  ExpectNumberedOn(rows);
  for (size_t i = 0; i < beforeKill.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    EXPECT_EQ(TimeOf(rows[static_cast<int>(i)]), TimeText(beforeKill[i].time));
    EXPECT_EQ(rows[static_cast<int>(i)][2], QByteArray::number(beforeKill[i].pressure, 'f', 1));
  }
  EXPECT_TRUE(QFile::exists(journal::JournalPath(JournalFolder(), day))) << "the day goes on in its journal";
}

TEST_F(JournalledStation, CloseAndStartAgainTheSameDayKeepsTheMorning) {
  Program morning({kStationBinary}, Log("morning.log"));
  ASSERT_TRUE(morning.Started());
  const QDate day = WaitForEntries(morning, 2, "morning.log");
  ASSERT_TRUE(day.isValid());
  morning.Signal(SIGTERM);
  ASSERT_EQ(morning.WaitForEnd(60s), 0) << LogText("morning.log");
  const auto morningRows = ListRows(day);
  ASSERT_GE(morningRows.size(), 2);

  Program afternoon({kStationBinary}, Log("afternoon.log"));
  ASSERT_TRUE(afternoon.Started());
  WaitForEntries(afternoon, static_cast<size_t>(morningRows.size()) + 1, "afternoon.log");
  afternoon.Signal(SIGTERM);
  ASSERT_EQ(afternoon.WaitForEnd(60s), 0) << LogText("afternoon.log");

  const auto rows = ListRows(day);
  ASSERT_GT(rows.size(), morningRows.size());
  ExpectNumberedOn(rows);
  EXPECT_EQ(rows.first(morningRows.size()), morningRows) << "the morning's rows, as they were";
}

TEST_F(JournalledStation, AnEarlierDaysJournalBecomesItsFilesOnceTheyCanBeWritten) {
  const QDate yesterday = QDate::currentDate().addDays(-1);
  {
    journal::DayJournal journal(JournalFolder(), {});
    const double pressures[] = {1008.44, 1008.45, 1009.05};
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(journal.Append(yesterday, {QDateTime(yesterday, QTime(23, 59, 45 + 5 * i)), pressures[i], -0.125 * i,
                                             measurement::Trend::Up, measurement::Trend::Down}));
    }
  }
  const QString list = DataFolder() + DayText(yesterday) + ".txt";
  const QString journalFile = journal::JournalPath(JournalFolder(), yesterday);

  {
    SCOPED_TRACE("the data folder cannot be made: the journal stays, and stderr says so");
    QFile blocker(home_ + "/Documents");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Program station({kStationBinary}, Log("blocked.log"));
    ASSERT_TRUE(station.Started());
    const auto limit = std::chrono::steady_clock::now() + 20s;
    while (!ReadAll(QString::fromStdString(Log("blocked.log"))).contains("is kept") &&
           std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(100ms);
    }
    station.Signal(SIGTERM);
    EXPECT_EQ(station.WaitForEnd(60s), 0);
    EXPECT_TRUE(ReadAll(QString::fromStdString(Log("blocked.log"))).contains("is kept")) << LogText("blocked.log");
    EXPECT_TRUE(QFile::exists(journalFile));
    ASSERT_TRUE(QFile::remove(home_ + "/Documents"));
  }

  Program station({kStationBinary}, Log("kestrova.log"));
  ASSERT_TRUE(station.Started());
  const auto limit = std::chrono::steady_clock::now() + 20s;
  while (QFile::exists(journalFile) && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(QFile::exists(journalFile)) << LogText("kestrova.log");
  for (const QString& picture : {"P_", "T_"})
    EXPECT_TRUE(QFile::exists(DataFolder() + picture + DayText(yesterday) + ".png"));
  const auto rows = ListRows(yesterday);
  ASSERT_EQ(rows.size(), 3);
  ExpectNumberedOn(rows);
  const QByteArray cells[3][3] = {
      {"23.59.45", "1008.4", "0.00"}, {"23.59.50", "1008.5", "-0.13"}, {"23.59.55", "1009.1", "-0.25"}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(TimeOf(rows[i]), cells[i][0]);
    EXPECT_EQ(rows[i][2], cells[i][1]);
    EXPECT_EQ(rows[i][3], cells[i][2]);
  }
  station.Signal(SIGTERM);
  EXPECT_EQ(station.WaitForEnd(60s), 0) << LogText("kestrova.log");
}

}  // namespace
}  // namespace kestrova::testing
