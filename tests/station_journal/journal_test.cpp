// The day journal on a real folder: exact values back, damaged input skipped
// with one log line each, and the start-up recovery that writes an earlier
// day's files before it removes that day's journal.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <map>

#include "station/journal/day_journal.h"
#include "station/journal/journal_reader.h"
#include "station/journal/journal_recovery.h"

namespace kestrova::station::journal {
namespace {

const QDate kToday(2024, 5, 1);
const QDate kYesterday(2024, 4, 30);

JournalEntry Entry(int second, double pressure = 1008.4, double temperature = 18.5,
                   EntryTrend pt = EntryTrend::Up, EntryTrend tt = EntryTrend::Right) {
  return {QDateTime(kToday, QTime(9, 5, second, 123)), pressure, temperature, pt, tt};
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

class Journal : public ::testing::Test {
 protected:
  QString Folder() const { return dir_.path() + "/state/kestrova"; }
  JournalLog Log() {
    return [this](const QString& line) { log_.append(line); };
  }
  QTemporaryDir dir_;
  QStringList log_;
};

TEST_F(Journal, EveryValueComesBackBitForBit) {
  const double values[] = {1013.25,
                           -3.5,
                           0.1 + 0.2,  // not the double nearest 0.3
                           -0.0,
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::min(),
                           -std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::max(),
                           1008.4000000000001,
                           std::nextafter(21.45, 0.0)};
  DayJournal journal(Folder(), Log());
  std::vector<JournalEntry> written;
  int second = 0;
  for (double p : values) {
    for (EntryTrend t : {EntryTrend::Up, EntryTrend::Down, EntryTrend::Right}) {
      written.push_back(Entry(second++ % 60, p, -p / 7, t, EntryTrend::Down));
      ASSERT_TRUE(journal.Append(kToday, written.back()));
    }
  }
  const JournalContents back = ReadJournal(JournalPath(Folder(), kToday), Log());
  EXPECT_EQ(back.state, JournalContents::State::Read);
  ASSERT_EQ(back.entries.size(), written.size());
  for (size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back.entries[i].time, written[i].time);
    EXPECT_EQ(back.entries[i].time.time().msec(), 123);
    EXPECT_EQ(back.entries[i].time.date(), kToday) << "the local date, whatever the offset";
    EXPECT_EQ(std::signbit(back.entries[i].pressure), std::signbit(written[i].pressure));
    EXPECT_EQ(back.entries[i].pressure, written[i].pressure);
    EXPECT_EQ(back.entries[i].temperature, written[i].temperature);
    EXPECT_EQ(back.entries[i].pressureTrend, written[i].pressureTrend);
    EXPECT_EQ(back.entries[i].temperatureTrend, written[i].temperatureTrend);
  }
  EXPECT_TRUE(log_.isEmpty()) << log_.join('\n').toStdString();
}

TEST_F(Journal, FolderIsPrivateAndFollowsXdgStateHome) {
  // Made open by someone else first (the try-it script made it with mkdir -p).
  ASSERT_TRUE(QDir().mkpath(Folder()));
  ASSERT_EQ(::chmod(QFile::encodeName(Folder()).constData(), 0755), 0);
  DayJournal journal(Folder(), Log());
  ASSERT_TRUE(journal.Append(kToday, Entry(0)));
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(Folder()).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(ReadAll(JournalPath(Folder(), kToday)).startsWith("kestrova-journal 1\n"));

  const QByteArray oldState = qgetenv("XDG_STATE_HOME"), oldHome = qgetenv("HOME");
  qputenv("XDG_STATE_HOME", "/srv/state");
  EXPECT_EQ(DefaultJournalFolder(), "/srv/state/kestrova");
  qputenv("XDG_STATE_HOME", "relative/ignored");
  qputenv("HOME", "/home/ann");
  EXPECT_EQ(DefaultJournalFolder(), "/home/ann/.local/state/kestrova");
  qputenv("XDG_STATE_HOME", oldState);
  qputenv("HOME", oldHome);
}

// Damaged journals: the good lines are kept, each bad one is one log line.
TEST_F(Journal, DamagedLinesAreSkippedOneLogLineEach) {
  const QByteArray header = JournalHeaderLine();
  const QByteArray good1 = EncodeEntry(Entry(0)), good2 = EncodeEntry(Entry(5)), good3 = EncodeEntry(Entry(10));
  QByteArray flipped = good2;
  flipped[22] = flipped[22] == '1' ? '2' : '1';  // one digit of the pressure changed
  struct Case {
    const char* name;
    QByteArray bytes;
    size_t kept;
    int skipped;
  };
  const Case cases[] = {
      {"intact", header + good1 + good2, 2, 0},
      {"torn last line", header + good1 + good2 + good3.left(20), 2, 1},
      {"torn just before its newline", header + good1 + good3.chopped(1), 1, 1},
      {"garbage line between", header + good1 + "\x01\x02 garbage\n" + good2, 2, 1},
      {"a changed digit", header + good1 + flipped + good3, 2, 1},
      {"zeros after a power cut", header + good1 + QByteArray(30, '\0'), 1, 1},
      {"empty lines are nothing", header + "\n" + good1 + "\n", 1, 0},
      {"header cut short", header.left(7), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    const QString path = dir_.path() + "/case.journal";
    WriteAll(path, c.bytes);
    const JournalContents back = ReadJournal(path, Log());
    EXPECT_EQ(back.state, JournalContents::State::Read);
    EXPECT_EQ(back.entries.size(), c.kept);
    EXPECT_EQ(back.skippedLines, c.skipped);
    EXPECT_EQ(log_.size(), c.skipped) << log_.join('\n').toStdString();
  }
}

TEST_F(Journal, AnotherVersionOrAnUnreadableFileIsToldNotRead) {
  const QString path = dir_.path() + "/x.journal";
  WriteAll(path, "kestrova-journal 2\n" + EncodeEntry(Entry(0)));
  EXPECT_EQ(ReadJournal(path, Log()).state, JournalContents::State::OtherVersion);
  ASSERT_EQ(log_.size(), 1);
  EXPECT_TRUE(log_[0].contains("another format")) << log_[0].toStdString();

  log_.clear();
  EXPECT_EQ(ReadJournal(dir_.path() + "/missing.journal", Log()).state, JournalContents::State::Unreadable);
  // A folder where the journal should be: cannot be read, also for root.
  QDir().mkpath(dir_.path() + "/folder.journal");
  EXPECT_EQ(ReadJournal(dir_.path() + "/folder.journal", Log()).state, JournalContents::State::Unreadable);
  EXPECT_EQ(log_.size(), 2) << log_.join('\n').toStdString();
}

TEST_F(Journal, AppendAfterATornLineStartsANewLine) {
  const QString path = JournalPath(Folder(), kToday);
  QDir().mkpath(Folder());
  WriteAll(path, JournalHeaderLine() + EncodeEntry(Entry(0)) + EncodeEntry(Entry(5)).left(15));
  DayJournal journal(Folder(), Log());
  ASSERT_TRUE(journal.Append(kToday, Entry(10)));
  const JournalContents back = ReadJournal(path, [](const QString&) {});
  ASSERT_EQ(back.entries.size(), 2u);
  EXPECT_EQ(back.entries[1], Entry(10));
}

TEST_F(Journal, AppendMovesAJournalOfAnotherFormatAside) {
  const QString path = JournalPath(Folder(), kToday);
  QDir().mkpath(Folder());
  WriteAll(path, "kestrova-journal 2\nfuture things\n");
  DayJournal journal(Folder(), Log());
  ASSERT_TRUE(journal.Append(kToday, Entry(0)));
  EXPECT_EQ(ReadJournal(path, Log()).entries.size(), 1u);
  EXPECT_EQ(ReadAll(path + ".other"), "kestrova-journal 2\nfuture things\n");
}

TEST_F(Journal, StartAnewEmptiesTheDayAndRetireRemovesIt) {
  DayJournal journal(Folder(), Log());
  ASSERT_TRUE(journal.Append(kToday, Entry(0)));
  ASSERT_TRUE(journal.StartAnew(kToday));
  ASSERT_TRUE(journal.Append(kToday, Entry(5)));
  const JournalContents back = ReadJournal(JournalPath(Folder(), kToday), Log());
  ASSERT_EQ(back.entries.size(), 1u);
  EXPECT_EQ(back.entries[0], Entry(5));
  ASSERT_TRUE(journal.Retire(kToday));
  EXPECT_FALSE(QFile::exists(JournalPath(Folder(), kToday)));
  ASSERT_TRUE(journal.Append(kToday, Entry(10)));  // opens a fresh one
  EXPECT_EQ(ReadJournal(JournalPath(Folder(), kToday), Log()).entries.size(), 1u);
}

TEST_F(Journal, AnUnwritableFolderFailsTheAppendWithOneLogLine) {
  // A plain file where a parent folder should be stops root as well.
  WriteAll(dir_.path() + "/blocker", "file");
  DayJournal journal(dir_.path() + "/blocker/kestrova", Log());
  EXPECT_FALSE(journal.Append(kToday, Entry(0)));
  EXPECT_FALSE(journal.Append(kToday, Entry(5)));
  EXPECT_EQ(log_.size(), 1) << log_.join('\n').toStdString();
}

// ---- recovery ------------------------------------------------------------------

class Recovery : public Journal {
 protected:
  // The day files' writer: answers `answer` and notes what it was given.
  WriteDayFiles Writer(bool answer) {
    return [this, answer](const QDate& day, const std::vector<JournalEntry>& entries) {
      written_[day] = entries;
      return answer;
    };
  }
  std::map<QDate, std::vector<JournalEntry>> written_;
};

TEST_F(Recovery, TodayIsRestoredEarlierDaysGetTheirFilesThenGo) {
  DayJournal journal(Folder(), Log());
  const JournalEntry before{QDateTime(kYesterday, QTime(23, 59, 55)), 1001.5, -2.25, EntryTrend::Down,
                            EntryTrend::Up};
  ASSERT_TRUE(journal.Append(kYesterday.addDays(-3), before));
  ASSERT_TRUE(journal.Append(kYesterday, before));
  ASSERT_TRUE(journal.Append(kToday, Entry(0)));
  ASSERT_TRUE(journal.Append(kToday, Entry(5)));

  const auto today = RecoverJournals(journal, kToday, Writer(true), Log());
  EXPECT_EQ(today, (std::vector<JournalEntry>{Entry(0), Entry(5)}));
  ASSERT_EQ(written_.size(), 2u);
  EXPECT_EQ(written_[kYesterday], std::vector<JournalEntry>{before});
  EXPECT_FALSE(QFile::exists(JournalPath(Folder(), kYesterday)));
  EXPECT_FALSE(QFile::exists(JournalPath(Folder(), kYesterday.addDays(-3))));
  EXPECT_TRUE(QFile::exists(JournalPath(Folder(), kToday))) << "today's journal goes on";
  EXPECT_TRUE(log_.isEmpty()) << log_.join('\n').toStdString();

  ASSERT_TRUE(journal.Append(kToday, Entry(10)));
  EXPECT_EQ(RecoverJournals(journal, kToday, Writer(true), Log()).size(), 3u);
}

TEST_F(Recovery, AFailedWriteKeepsTheJournalForTheNextTry) {
  DayJournal journal(Folder(), Log());
  ASSERT_TRUE(journal.Append(kYesterday, Entry(0)));
  EXPECT_TRUE(RecoverJournals(journal, kToday, Writer(false), Log()).empty());
  EXPECT_TRUE(QFile::exists(JournalPath(Folder(), kYesterday)));
  ASSERT_EQ(log_.size(), 1);
  EXPECT_TRUE(log_[0].contains("kept")) << log_[0].toStdString();

  RecoverJournals(journal, kToday, Writer(true), Log());
  EXPECT_FALSE(QFile::exists(JournalPath(Folder(), kYesterday)));
  EXPECT_EQ(written_[kYesterday].size(), 1u);
}

TEST_F(Recovery, NothingToWriteOrNothingReadableIsLeftAsItShouldBe) {
  QDir().mkpath(Folder());
  const QDate d1 = kYesterday.addDays(-2), d2 = kYesterday.addDays(-1);
  WriteAll(JournalPath(Folder(), d1), JournalHeaderLine());                // no measurement: retired, no files
  WriteAll(JournalPath(Folder(), d2), "kestrova-journal 9\nwhatever\n");  // another version: left alone
  WriteAll(JournalPath(Folder(), kYesterday), JournalHeaderLine() + "garbage\n" + EncodeEntry(Entry(0)));
  WriteAll(Folder() + "/notes.txt", "not a journal");
  DayJournal journal(Folder(), Log());
  RecoverJournals(journal, kToday, Writer(true), Log());
  EXPECT_EQ(written_.count(d1), 0u) << "an empty journal must not replace a day file with an empty list";
  EXPECT_FALSE(QFile::exists(JournalPath(Folder(), d1)));
  EXPECT_TRUE(QFile::exists(JournalPath(Folder(), d2)));
  EXPECT_EQ(written_[kYesterday].size(), 1u) << "the good line of a damaged journal";
  EXPECT_FALSE(QFile::exists(JournalPath(Folder(), kYesterday)));
  EXPECT_TRUE(QFile::exists(Folder() + "/notes.txt"));
  EXPECT_EQ(log_.size(), 2) << log_.join('\n').toStdString();
}

}  // namespace
}  // namespace kestrova::station::journal
