// The day journal on a real folder: exact values back, damaged input skipped
// with one log line each, links and other files never followed, nothing ever
// removed that was not read, and the start-up recovery that writes an earlier
// day's files before it retires that day's journal.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>

#include "formats/journal/journal_reader.h"
#include "station/journal/day_journal.h"
#include "station/journal/journal_recovery.h"
#include "tests/support/ordinary_user.h"

namespace kestrova::station::journal {
namespace {

using namespace formats;

const QDate kToday(2024, 5, 1);
const QDate kYesterday(2024, 4, 30);

JournalEntry Entry(int second, double pressure = 1008.4, double temperature = 18.5,
                   measurement::Trend pt = measurement::Trend::Up, measurement::Trend tt = measurement::Trend::Right) {
  return {QDateTime(kToday, QTime(9, 5, second, 123)), pressure, temperature, pt, tt};
}

// A row measured on `day` at `time`.
JournalEntry On(const QDate& day, QTime time, double pressure = 1001.5) {
  return {QDateTime(day, time), pressure, -2.25, measurement::Trend::Down, measurement::Trend::Up};
}

QByteArray Lines(const std::vector<JournalEntry>& entries) {
  QByteArray bytes;
  for (const JournalEntry& e : entries) bytes += EncodeEntry(e);
  return bytes;
}

// The line's checksum as the format defines it: FNV-1a of everything before
// it, in eight hexadecimal digits.
QByteArray Checksummed(const QByteArray& fields) {
  quint32 h = 2166136261u;
  for (char c : fields) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return fields + QByteArray::number(h, 16).rightJustified(8, '0') + '\n';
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

QStringList Names(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

bool IsLink(const QString& path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

// "VmRSS" or "VmHWM" (the peak since ResetPeakMemory) of this process, in kB.
long MemoryKb(const char* which) {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(which)) return line.mid(6).trimmed().split(' ').value(0).toLong();
  }
  return -1;
}
bool ResetPeakMemory() {
  QFile clear("/proc/self/clear_refs");
  return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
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
    for (measurement::Trend t : {measurement::Trend::Up, measurement::Trend::Down, measurement::Trend::Right}) {
      written.push_back(Entry(second++ % 60, p, -p / 7, t, measurement::Trend::Down));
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

// Each time comes back as the moment it was, with the wall clock and offset
// it was written with: the date is the one the station measured under, also
// when that moment is another day in UTC or in the zone of the reader.
TEST_F(Journal, TimesComeBackWithTheWallClockTheyWereWrittenWith) {
  struct Case {
    const char* time;
    bool intact;
    QDate date;
    QTime clock;
    int offsetSeconds;
  };
  const Case cases[] = {
      {"2024-05-01T09:05:00.123+02:00", true, {2024, 5, 1}, {9, 5, 0, 123}, 7200},
      {"2024-05-01T23:59:59.999-03:30", true, {2024, 5, 1}, {23, 59, 59, 999}, -12600},
      {"2024-05-01T00:00:00.000+14:00", true, {2024, 5, 1}, {0, 0, 0}, 50400},
      {"2024-02-29T12:00:00.500Z", true, {2024, 2, 29}, {12, 0, 0, 500}, 0},
      {"2023-02-29T12:00:00.500Z", false, {}, {}, 0},
      {"2024-13-01T09:05:00.123+02:00", false, {}, {}, 0},
      {"2024-05-01T09:65:00.123+02:00", false, {}, {}, 0},
      {"2024-05-0xT09:05:00.123+02:00", false, {}, {}, 0},
      {"", false, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    const auto entry = DecodeEntry(Checksummed(QByteArray(c.time) + "\t1008.5\t18.25\tUR\t"));
    ASSERT_EQ(entry.has_value(), c.intact);
    if (!c.intact) continue;
    EXPECT_EQ(entry->time, QDateTime::fromString(QString::fromLatin1(c.time), Qt::ISODateWithMs));
    EXPECT_EQ(entry->time.date(), c.date);
    EXPECT_EQ(entry->time.time(), c.clock);
    EXPECT_EQ(entry->time.offsetFromUtc(), c.offsetSeconds);
    EXPECT_EQ(entry->pressure, 1008.5);
    EXPECT_EQ(EncodeEntry(*entry), Checksummed(QByteArray(c.time) + "\t1008.5\t18.25\tUR\t"))
        << "written again, the line is the same";
  }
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

// Damaged journals: the good lines are kept, each bad one is one log line (up
// to ten, then one line for the rest). A line longer than any entry is
// damage, however long. Only a last line cut short is no damage.
TEST_F(Journal, DamagedLinesAreSkippedOneLogLineEach) {
  const QByteArray header = JournalHeaderLine();
  const QByteArray good1 = EncodeEntry(Entry(0)), good2 = EncodeEntry(Entry(5)), good3 = EncodeEntry(Entry(10));
  QByteArray flipped = good2;
  flipped[22] = flipped[22] == '1' ? '2' : '1';  // one digit of the pressure changed
  QByteArray manyBad;
  for (int i = 0; i < 25; ++i) manyBad += "bad\n";
  struct Case {
    const char* name;
    QByteArray bytes;
    size_t kept;
    int skipped;
    bool damaged;
    int logLines;
  };
  const Case cases[] = {
      {"intact", header + good1 + good2, 2, 0, false, 0},
      {"torn last line", header + good1 + good2 + good3.left(20), 2, 1, false, 1},
      {"torn just before its newline", header + good1 + good3.chopped(1), 1, 1, false, 1},
      {"garbage line between", header + good1 + "\x01\x02 garbage\n" + good2, 2, 1, true, 1},
      {"a changed digit", header + good1 + flipped + good3, 2, 1, true, 1},
      {"zeros after a power cut", header + good1 + QByteArray(30, '\0'), 1, 1, false, 1},
      {"empty lines are nothing", header + "\n" + good1 + "\n", 1, 0, false, 0},
      {"header cut short", header.left(7), 0, 0, false, 0},
      {"a line longer than any entry",
       header + good1 + QByteArray(kMaxEntryLineBytes, 'x') + good2.chopped(1) + "\n" + good3, 2, 1, true, 1},
      {"3 MB without an end between good lines", header + good1 + QByteArray(3 << 20, 'x') + "\n" + good2, 2, 1, true,
       1},
      {"3 MB of zeros at the end", header + good1 + QByteArray(3 << 20, '\0'), 1, 1, true, 1},
      {"25 damaged lines", header + good1 + manyBad + good2, 2, 25, true, 11},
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
    EXPECT_EQ(back.Damaged(), c.damaged);
    EXPECT_EQ(log_.size(), c.logLines) << log_.join('\n').toStdString();
  }
}

// What is not a journal file of its own is not read (and so is never
// retired): one line says why. A link is not followed, whatever it points at;
// a device or a fifo is not opened.
TEST_F(Journal, OnlyARegularFileIsRead) {
  const QString elsewhere = dir_.path() + "/elsewhere.journal";
  WriteAll(elsewhere, JournalHeaderLine() + EncodeEntry(Entry(0)));
  struct Case {
    const char* name;
    std::function<void(const QString& path)> make;
    JournalContents::State state;
    const char* told;
  };
  const Case cases[] = {
      {"another version", [](const QString& p) { WriteAll(p, "kestrova-journal 2\n" + EncodeEntry(Entry(0))); },
       JournalContents::State::OtherVersion, "another format"},
      {"missing", [](const QString&) {}, JournalContents::State::Unreadable, "No such file"},
      {"a folder", [](const QString& p) { QDir().mkpath(p); }, JournalContents::State::Unreadable, "not a file"},
      {"a link to a journal elsewhere", [&](const QString& p) { QFile::link(elsewhere, p); },
       JournalContents::State::Unreadable, "symbolic link"},
      {"a link to /dev/zero", [](const QString& p) { QFile::link("/dev/zero", p); }, JournalContents::State::Unreadable,
       "symbolic link"},
      {"a link to nothing", [](const QString& p) { QFile::link("/nonexistent/kestrova.journal", p); },
       JournalContents::State::Unreadable, "symbolic link"},
      {"a fifo no one writes to", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); },
       JournalContents::State::Unreadable, "not a file"},
      {"larger than any journal",
       [](const QString& p) {
         WriteAll(p, JournalHeaderLine() + EncodeEntry(Entry(0)));
         ::truncate(QFile::encodeName(p).constData(), kMaxJournalBytes + 1);
       },
       JournalContents::State::Unreadable, "larger than any"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    const QString path = dir_.path() + QString("/%1.journal").arg(++n);
    c.make(path);
    const JournalContents back = ReadJournal(path, Log());
    EXPECT_EQ(back.state, c.state);
    EXPECT_TRUE(back.entries.empty());
    EXPECT_FALSE(back.file.IsValid());
    ASSERT_EQ(log_.size(), 1);
    EXPECT_TRUE(log_[0].contains(QLatin1String(c.told))) << log_[0].toStdString();
  }
}

// A journal is read a piece at a time: neither a large file nor a long line
// in it raises the peak memory by its size, and a file full of damage is told
// in a few log lines, not one per line.
TEST_F(Journal, OversizedJournalsAreReadInBoundedMemory) {
  const QByteArray good1 = EncodeEntry(Entry(0)), good2 = EncodeEntry(Entry(5));
  int damagedLines = 0;
  struct Case {
    const char* name;
    std::function<void(const QString& path)> make;
    size_t kept;
    const int& skipped;  // counted by `make` for the large file
  };
  const int oneLine = 1;
  const Case cases[] = {
      {"21 MB of damaged lines between two good ones",
       [&](const QString& p) {
         QFile f(p);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write(JournalHeaderLine() + good1);
         const QByteArray damaged = good2.left(40) + "#" + good2.mid(41);
         for (qint64 written = 0; written < 21'000'000; written += damaged.size() * 1000) {
           f.write(damaged.repeated(1000));
           damagedLines += 1000;
         }
         f.write(good2);
       },
       2, damagedLines},
      {"48 MB of zeros on one line (a sparse file)",
       [&](const QString& p) {
         WriteAll(p, JournalHeaderLine() + good1);
         ASSERT_EQ(::truncate(QFile::encodeName(p).constData(), 48 << 20), 0);
       },
       1, oneLine},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    const QString path = dir_.path() + QString("/%1/2024-05-01.journal").arg(++n);
    QDir().mkpath(QFileInfo(path).absolutePath());
    c.make(path);
    if (!ResetPeakMemory()) GTEST_SKIP() << "the peak memory cannot be reset here (/proc/self/clear_refs)";
    const long before = MemoryKb("VmRSS:");
    const JournalContents back = ReadJournal(path, Log());
    const long peak = MemoryKb("VmHWM:");
    EXPECT_EQ(back.entries.size(), c.kept);
    EXPECT_EQ(back.skippedLines, c.skipped);
    EXPECT_EQ(log_.size(), std::min(c.skipped, 10) + (c.skipped > 10 ? 1 : 0));
    EXPECT_LT(peak - before, 4 * 1024) << "kB more at the peak, for a file of " << QFileInfo(path).size() / 1024
                                       << " kB";
    QFile::remove(path);
  }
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

// A journal moved aside keeps a name of its own: the one moved aside before
// it is never replaced.
TEST_F(Journal, AppendMovesAJournalOfAnotherFormatAsideBesideTheOnesBefore) {
  const QString path = JournalPath(Folder(), kToday);
  QDir().mkpath(Folder());
  WriteAll(path, "kestrova-journal 2\nfuture things\n");
  {
    DayJournal journal(Folder(), Log());
    ASSERT_TRUE(journal.Append(kToday, Entry(0)));
    EXPECT_EQ(ReadJournal(path, Log()).entries.size(), 1u);
  }
  WriteAll(path, "kestrova-journal 3\nmore future things\n");
  DayJournal journal(Folder(), Log());
  ASSERT_TRUE(journal.Append(kToday, Entry(5)));
  EXPECT_EQ(ReadAll(path + ".other"), "kestrova-journal 2\nfuture things\n");
  EXPECT_EQ(ReadAll(path + ".other.2"), "kestrova-journal 3\nmore future things\n");
  EXPECT_EQ(ReadJournal(path, Log()).entries, std::vector<JournalEntry>{Entry(5)});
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

// Appending writes inside the journal folder and nowhere else: a link in the
// journal's place is moved aside (the file it points at is left alone) and a
// fresh journal started; a folder that is a link is not used at all.
TEST_F(Journal, AppendNeverWritesOutsideItsFolder) {
  const QString outside = dir_.path() + "/outside";
  ASSERT_TRUE(QDir().mkpath(outside));
  const QByteArray otherJournal = JournalHeaderLine() + EncodeEntry(Entry(30));
  struct Case {
    const char* name;
    std::function<void(const QString& folder, const QString& path)> make;
    bool appended;
    const char* aside;  // what the journal's place held, moved aside; "" none
  };
  const Case cases[] = {
      {"the journal is a link to a missing file",
       [&](const QString&, const QString& p) { QFile::link(outside + "/created.journal", p); }, true, ".not-a-file"},
      {"the journal is a link to a journal elsewhere",
       [&](const QString&, const QString& p) {
         WriteAll(outside + "/other.journal", otherJournal);
         QFile::link(outside + "/other.journal", p);
       },
       true, ".not-a-file"},
      {"the journal is a fifo",
       [](const QString&, const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }, true, ".not-a-file"},
      {"the folder is a link to another folder",
       [&](const QString& f, const QString&) {
         QDir().mkpath(QFileInfo(f).absolutePath());
         QFile::link(outside, f);
       },
       false, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    const QString folder = dir_.path() + QString("/state%1/kestrova").arg(++n);
    if (std::string(c.name).find("folder is") == std::string::npos) ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = JournalPath(folder, kToday);
    c.make(folder, path);
    const QStringList outsideBefore = Names(outside);
    {
      DayJournal journal(folder, Log());
      EXPECT_EQ(journal.Append(kToday, Entry(0)), c.appended);
      EXPECT_EQ(journal.Append(kToday, Entry(5)), c.appended);
    }
    EXPECT_EQ(Names(outside), outsideBefore) << "nothing made outside the folder";
    if (QFile::exists(outside + "/other.journal")) EXPECT_EQ(ReadAll(outside + "/other.journal"), otherJournal);
    if (c.appended) {
      EXPECT_FALSE(IsLink(path));
      EXPECT_EQ(ReadJournal(path, {}).entries, (std::vector<JournalEntry>{Entry(0), Entry(5)}));
      EXPECT_EQ(Names(folder), QStringList({path.section('/', -1), path.section('/', -1) + c.aside}));
    }
    EXPECT_EQ(log_.size(), 1) << log_.join('\n').toStdString();
  }
}

// The journal's contents decide what Retire may do: it removes a journal it
// made or was told was read, not one it never read, nor one put in place of
// the one it read.
TEST_F(Journal, RetireRemovesOnlyAJournalWhoseContentsWereRead) {
  QDir().mkpath(Folder());
  const QString path = JournalPath(Folder(), kToday);
  const QByteArray fiveRows = JournalHeaderLine() + Lines({Entry(0), Entry(5), Entry(10), Entry(15), Entry(20)});
  WriteAll(path, fiveRows);
  DayJournal journal(Folder(), Log());
  ASSERT_TRUE(journal.Append(kToday, Entry(25)));  // appended to, never read
  EXPECT_FALSE(journal.Retire(kToday));
  EXPECT_EQ(ReadJournal(path, {}).entries.size(), 6u);

  journal.Adopt(kToday, ReadJournal(path, {}));
  WriteAll(path + ".new", fiveRows);  // another file takes its place after the reading
  ASSERT_EQ(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()), 0);
  EXPECT_FALSE(journal.Retire(kToday));
  EXPECT_EQ(ReadAll(path), fiveRows);

  journal.Adopt(kToday, ReadJournal(path, {}));
  EXPECT_TRUE(journal.Retire(kToday));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(log_.size(), 2) << log_.join('\n').toStdString();
}

// As an ordinary user: a journal that cannot be read (mode 000) is never
// removed, at the day's end or at a start; clearing the list moves it aside
// and the day goes on in a fresh journal.
TEST_F(Journal, AnUnreadableJournalIsNeverRemoved) {
  ASSERT_TRUE(kestrova::testing::GiveToOrdinaryUser(QFile::encodeName(dir_.path()).constData()));
  const QString folder = Folder();
  const auto failures = kestrova::testing::RunAsOrdinaryUser([&]() -> std::string {
    std::string failures;
    auto check = [&](bool ok, const char* what) {
      if (!ok) failures += std::string(what) + "; ";
    };
    QDir().mkpath(folder);
    const QString today = JournalPath(folder, kToday), yesterday = JournalPath(folder, kYesterday);
    const QByteArray fiveRows = JournalHeaderLine() + Lines({Entry(0), Entry(5), Entry(10), Entry(15), Entry(20)});
    const QByteArray yesterdays = JournalHeaderLine() + Lines({On(kYesterday, QTime(12, 0))});
    WriteAll(today, fiveRows);
    WriteAll(yesterday, yesterdays);
    ::chmod(QFile::encodeName(today).constData(), 0);
    ::chmod(QFile::encodeName(yesterday).constData(), 0);
    QFile probe(today);
    if (probe.open(QIODevice::ReadOnly)) return "the journal of mode 000 can be read: not an ordinary user";

    DayJournal journal(folder, {});
    bool wrote = false;
    const auto restored = RecoverJournals(journal, kToday, [&](const QDate&, const auto&) { return wrote = true; }, {});
    check(restored.empty(), "rows restored from an unreadable journal");
    check(!wrote, "day files written from an unreadable journal");
    check(!journal.Append(kToday, Entry(25)), "appended to a journal of mode 000");
    check(!journal.Retire(kToday), "the unreadable journal was retired at the day's end");
    RecoverJournals(journal, kToday.addDays(1), [](const QDate&, const auto&) { return true; }, {});
    check(QFile::exists(today) && QFile::exists(yesterday), "an unreadable journal was removed");

    check(journal.StartAnew(kToday), "the list could not be started anew");
    check(journal.Append(kToday, Entry(30)), "no fresh journal after the list was cleared");
    check(ReadJournal(today, {}).entries == std::vector<JournalEntry>{Entry(30)}, "the fresh journal's rows");
    ::chmod(QFile::encodeName(today + ".unread").constData(), 0600);
    ::chmod(QFile::encodeName(yesterday).constData(), 0600);
    check(ReadAll(today + ".unread") == fiveRows, "the unread journal's rows were not kept aside");
    check(ReadAll(yesterday) == yesterdays, "yesterday's unreadable journal was changed");
    return failures;
  });
  if (!failures) GTEST_SKIP() << "runs as root and there is no user \"nobody\" to drop to";
  EXPECT_EQ(*failures, "");
}

// On a full disk an append fails and leaves no half line: once there is room
// again, the journal reads back whole. The file system is a small tmpfs
// mounted by the test (needs root, as in CI).
TEST_F(Journal, AFullDiskLeavesNoHalfLine) {
  const QByteArray mount = QFile::encodeName(dir_.path());
  if (::mount("tmpfs", mount.constData(), "tmpfs", 0, "size=64k,mode=0700") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs (needs root): " << std::strerror(errno);
  const auto unmount = qScopeGuard([&] { ::umount2(mount.constData(), MNT_DETACH); });
  const QString filler = dir_.path() + "/filler";
  {
    DayJournal journal(Folder(), Log());
    ASSERT_TRUE(journal.Append(kToday, Entry(0)));
    QFile fill(filler);
    ASSERT_TRUE(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    while (fill.write(QByteArray(4096, 'f')) == 4096) {
    }
    while (fill.write("f", 1) == 1) {
    }
    fill.close();
    // The journal's last block still has room for a few lines; then the disk is full.
    int appended = 1;
    while (journal.Append(kToday, Entry(appended % 60)) && appended < 200) ++appended;
    ASSERT_LT(appended, 200) << "the disk never filled up";
    ASSERT_EQ(log_.size(), 1) << log_.join('\n').toStdString();
    EXPECT_TRUE(log_[0].contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << log_[0].toStdString();

    QFile::remove(filler);
    ASSERT_TRUE(journal.Append(kToday, Entry(59)));
    const JournalContents back = ReadJournal(JournalPath(Folder(), kToday), Log());
    EXPECT_EQ(back.skippedLines, 0);
    EXPECT_EQ(back.entries.size(), static_cast<size_t>(appended + 1));
  }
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
  const JournalEntry before = On(kYesterday, QTime(23, 59, 55));
  ASSERT_TRUE(journal.Append(kYesterday.addDays(-3), On(kYesterday.addDays(-3), QTime(8, 0))));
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
  ASSERT_TRUE(journal.Append(kYesterday, On(kYesterday, QTime(12, 0))));
  EXPECT_TRUE(RecoverJournals(journal, kToday, Writer(false), Log()).empty());
  EXPECT_TRUE(QFile::exists(JournalPath(Folder(), kYesterday)));
  ASSERT_EQ(log_.size(), 1);
  EXPECT_TRUE(log_[0].contains("kept")) << log_[0].toStdString();

  RecoverJournals(journal, kToday, Writer(true), Log());
  EXPECT_FALSE(QFile::exists(JournalPath(Folder(), kYesterday)));
  EXPECT_EQ(written_[kYesterday].size(), 1u);
}

// An earlier day's journal goes once its files are written, unless something
// in it would be lost: damaged lines or rows of other days keep it, moved
// aside byte for byte. A journal of another format is left where it is.
TEST_F(Recovery, AnEarlierJournalGoesOnlyWhenNothingInItIsLost) {
  const QByteArray header = JournalHeaderLine();
  std::vector<JournalEntry> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(On(kYesterday, QTime(10, i)));
  QByteArray fourDamaged;
  for (int i = 0; i < 10; ++i) {
    QByteArray line = EncodeEntry(ten[i]);
    if (i % 3 == 1) line[30] = line[30] == '1' ? '2' : '1';  // lines 1, 4, 7
    if (i == 9) line = "\x01garbage\n";
    fourDamaged += line;
  }
  const std::vector<JournalEntry> kept6 = {ten[0], ten[2], ten[3], ten[5], ten[6], ten[8]};
  struct Case {
    const char* name;
    QByteArray bytes;
    std::vector<JournalEntry> written;  // the day files' rows; none: not written
    const char* remains;                // "": removed; else the name it is kept under
    size_t handedBack;                  // rows of other days
  };
  const Case cases[] = {
      {"intact", header + Lines(ten), ten, "", 0},
      {"4 of 10 lines damaged", header + fourDamaged, kept6, ".journal.damaged", 0},
      {"every line damaged", header + "garbage\nmore garbage\n", {}, ".journal.damaged", 0},
      {"a last line cut short",
       header + Lines({ten[0], ten[1]}) + EncodeEntry(ten[2]).left(25),
       {ten[0], ten[1]},
       "",
       0},
      {"rows of other days",
       header + Lines({ten[0], On(kToday, QTime(0, 0, 5)), ten[1], On(kToday, QTime(0, 0, 10))}),
       {ten[0], ten[1]},
       ".journal.other-days",
       2},
      {"no rows", header, {}, "", 0},
      {"another format", "kestrova-journal 9\nwhatever\n", {}, ".journal", 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    written_.clear();
    const QString folder = dir_.path() + QString("/case%1").arg(++n);
    QDir().mkpath(folder);
    WriteAll(JournalPath(folder, kYesterday), c.bytes);
    WriteAll(folder + "/notes.txt", "not a journal");
    DayJournal journal(folder, Log());
    std::vector<JournalEntry> otherDays;
    EXPECT_TRUE(RecoverJournals(journal, kToday, Writer(true), Log(), &otherDays).empty());
    if (c.written.empty()) {
      EXPECT_EQ(written_.count(kYesterday), 0u) << "an empty list must not replace a day file";
    } else {
      EXPECT_EQ(written_[kYesterday], c.written);
    }
    EXPECT_EQ(otherDays.size(), c.handedBack);
    QStringList expected{"notes.txt"};
    if (*c.remains) expected.prepend("2024-04-30" + QString::fromLatin1(c.remains));
    EXPECT_EQ(Names(folder), expected);
    if (*c.remains) EXPECT_EQ(ReadAll(folder + "/2024-04-30" + c.remains), c.bytes);
  }
}

// A journal that ends in the mark that its day files were written (the
// station was closed on that day) gets no files at the next start: they were
// complete and stay as they were made. A row after the mark, or a damaged
// mark, and the files are written from the journal as usual.
TEST_F(Recovery, AJournalMarkedWrittenIsRetiredWithoutWritingItsDayAgain) {
  const JournalEntry morning = On(kYesterday, QTime(9, 0)), evening = On(kYesterday, QTime(21, 0));
  const QDateTime closed(kYesterday, QTime(18, 0, 1));
  QByteArray damagedMark = EncodeFilesWrittenMark(closed);
  damagedMark[3] = 'X';
  struct Case {
    const char* name;
    QByteArray bytes;
    std::vector<JournalEntry> written;  // none: not written
    const char* remains;
  };
  const QByteArray header = JournalHeaderLine();
  const Case cases[] = {
      {"the mark last", header + Lines({morning}) + EncodeFilesWrittenMark(closed), {}, ""},
      {"two closes, the mark last",
       header + Lines({morning}) + EncodeFilesWrittenMark(closed) + Lines({evening}) +
           EncodeFilesWrittenMark(closed.addSecs(3 * 3600)),
       {},
       ""},
      {"a row after the mark",
       header + Lines({morning}) + EncodeFilesWrittenMark(closed) + Lines({evening}),
       {morning, evening},
       ""},
      {"a damaged mark", header + Lines({morning}) + damagedMark, {morning}, ".journal.damaged"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    written_.clear();
    log_.clear();
    const QString folder = dir_.path() + QString("/marked%1").arg(++n);
    QDir().mkpath(folder);
    WriteAll(JournalPath(folder, kYesterday), c.bytes);
    DayJournal journal(folder, Log());
    RecoverJournals(journal, kToday, Writer(true), Log());
    if (c.written.empty()) {
      EXPECT_EQ(written_.count(kYesterday), 0u);
      EXPECT_TRUE(log_.join('\n').contains("not written again")) << log_.join('\n').toStdString();
    } else {
      EXPECT_EQ(written_[kYesterday], c.written);
    }
    const QStringList remains = *c.remains ? QStringList{"2024-04-30" + QString::fromLatin1(c.remains)} : QStringList{};
    EXPECT_EQ(Names(folder), remains);
  }

  SCOPED_TRACE("marked through the journal, and a day without a journal gets none");
  DayJournal journal(Folder(), Log());
  ASSERT_TRUE(journal.Append(kToday, Entry(0)));
  ASSERT_TRUE(journal.MarkFilesWritten(kToday, QDateTime(kToday, QTime(9, 6))));
  EXPECT_TRUE(ReadJournal(JournalPath(Folder(), kToday), {}).filesWritten);
  ASSERT_TRUE(journal.Append(kToday, Entry(10)));
  EXPECT_FALSE(ReadJournal(JournalPath(Folder(), kToday), {}).filesWritten);
  EXPECT_TRUE(journal.MarkFilesWritten(kYesterday, closed));
  EXPECT_FALSE(QFile::exists(JournalPath(Folder(), kYesterday)));
}

// Rows dated another day in today's journal are not today's rows: they are
// handed back apart with one log line, and the journal is kept aside at the
// day's end.
TEST_F(Recovery, RowsOfAnotherDayInTodaysJournalAreHandedBackApart) {
  QDir().mkpath(Folder());
  const JournalEntry late = On(kYesterday, QTime(23, 59, 55)), early = On(kToday.addDays(1), QTime(0, 0, 5));
  WriteAll(JournalPath(Folder(), kToday), JournalHeaderLine() + Lines({late, Entry(0), early, Entry(5)}));
  DayJournal journal(Folder(), Log());
  std::vector<JournalEntry> otherDays;
  EXPECT_EQ(RecoverJournals(journal, kToday, Writer(true), Log(), &otherDays),
            (std::vector<JournalEntry>{Entry(0), Entry(5)}));
  EXPECT_EQ(otherDays, (std::vector<JournalEntry>{late, early}));
  ASSERT_EQ(log_.size(), 1) << log_.join('\n').toStdString();
  EXPECT_TRUE(log_[0].contains("2 rows of other days")) << log_[0].toStdString();

  ASSERT_TRUE(journal.Append(kToday, Entry(10)));
  EXPECT_TRUE(journal.Retire(kToday));
  EXPECT_EQ(Names(Folder()), QStringList{"2024-05-01.journal.other-days"});
  EXPECT_EQ(ReadJournal(Folder() + "/2024-05-01.journal.other-days", kToday, {}).entries.size(), 3u);
}

// A journal of a day still to come (the clock was set back) is not closed as
// if it were an earlier day: no day files, kept for its day.
TEST_F(Recovery, AJournalOfADayStillToComeIsLeftForItsDay) {
  DayJournal journal(Folder(), Log());
  const QDate tomorrow = kToday.addDays(1);
  ASSERT_TRUE(journal.Append(tomorrow, On(tomorrow, QTime(0, 5))));
  EXPECT_TRUE(RecoverJournals(journal, kToday, Writer(true), Log()).empty());
  EXPECT_TRUE(written_.empty());
  EXPECT_TRUE(QFile::exists(JournalPath(Folder(), tomorrow)));
  EXPECT_EQ(log_.size(), 1) << log_.join('\n').toStdString();
}

// The same day's journal damaged twice (two starts): the second is kept
// beside the first.
TEST_F(Recovery, AJournalKeptAsideTwiceKeepsBoth) {
  QDir().mkpath(Folder());
  const QByteArray first = JournalHeaderLine() + "garbage\n" + EncodeEntry(On(kYesterday, QTime(9, 0)));
  const QByteArray second = JournalHeaderLine() + EncodeEntry(On(kYesterday, QTime(9, 5))) + "garbage\n";
  for (const QByteArray& bytes : {first, second}) {
    WriteAll(JournalPath(Folder(), kYesterday), bytes);
    DayJournal journal(Folder(), Log());
    RecoverJournals(journal, kToday, Writer(true), Log());
  }
  EXPECT_EQ(Names(Folder()), QStringList({"2024-04-30.journal.damaged", "2024-04-30.journal.damaged.2"}));
  EXPECT_EQ(ReadAll(JournalPath(Folder(), kYesterday) + ".damaged"), first);
  EXPECT_EQ(ReadAll(JournalPath(Folder(), kYesterday) + ".damaged.2"), second);
}

}  // namespace
}  // namespace kestrova::station::journal
