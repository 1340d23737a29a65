// The real program against the simulator process, with the faults a station
// meets: restarts with a journal and a report due, a finished day and a next
// day with other settings, a read-only day list, journals that are damaged,
// unreadable, links or too large, a clock that jumps over midnight either
// way (libfaketime), signals in a reading and in the start-up; and what it
// tells: the settings file of a first close, MQTT availability, the log.
#include <unistd.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QList>
#include <QRandomGenerator>

#include "formats/journal/journal_reader.h"
#include "formats/list/list_file_reader.h"
#include "publish/wunderground/wunderground.h"
#include "settings/cp1252.h"
#include "settings/password_scramble.h"
#include "station/journal/day_journal.h"
#include "station/list/list_files.h"
#include "tests/e2e/station_program.h"
#include "tests/publish_wu/loopback_http_server.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/mqtt_subscriber.h"
#include "tests/support/ordinary_user.h"

namespace kestrova::testing {
namespace {

namespace journal = station::journal;

constexpr char kFakeTimeLibrary[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";

// Settings: a measurement every 5 seconds of one reading, no smoothing, the
// list as text, no FTP; `more` adds sections.
QByteArray Ini(const QByteArray& more = {}, const QByteArray& general = {}) {
  return "[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\nSmoothing=0\r\nSaveFormat=0\r\n" + general +
         "[FTP]\r\nUploadInterval=-1\r\n" + more;
}

// A password as the settings file holds it (Windows-1252).
QByteArray Scrambled(const char* password) {
  return settings::ToCp1252(settings::EncodeScrambledValue(settings::ScramblePasswordBytes(password)));
}

class RobustStation : public StationProgram {
 protected:
  void SetUp() override {
    StationProgram::SetUp();
    WriteIni(Ini());
  }

  void WriteIni(const QByteArray& bytes) {
    QFile ini(home_ + "/.config/Kestrova/Kestrova.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(bytes);
  }

  bool StartSensor(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"--pressure", std::to_string(kTruePressure), "--temperature",
                                  std::to_string(kTrueTemperature)};
    args.insert(args.end(), extra.begin(), extra.end());
    return sensor_.Start((home_ + "/sim").toStdString(), "sensor", args);
  }

  // --- the clock the station reads (libfaketime) ------------------------------

  // From now on the station starts with its wall clock at `t`, running on
  // from there.
  void SetClock(const QDateTime& t) {
    offset_ = QDateTime::currentDateTime().secsTo(t);
    QFile file(ClockFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write((offset_ < 0 ? QByteArray() : QByteArray("+")) + QByteArray::number(offset_) + '\n');
    faked_ = true;
  }
  // The station's wall clock, as SetClock set it.
  QDateTime Now() const { return QDateTime::currentDateTime().addSecs(offset_); }
  QDate Today() const { return Now().date(); }
  QString ClockFile() const { return QString::fromStdString(dir_.Path()) + "/faketime"; }

  // The program, on the set clock when there is one, as `user` when given.
  std::unique_ptr<Program> Station(const char* log, std::optional<OrdinaryUser> user = std::nullopt,
                                   std::vector<std::string> args = {kStationBinary}) {
    if (faked_) {
      env_.Set("LD_PRELOAD", kFakeTimeLibrary);
      env_.Set("FAKETIME_TIMESTAMP_FILE", QFile::encodeName(ClockFile()));
      env_.Set("FAKETIME_NO_CACHE", "1");
      env_.Set("FAKETIME_DONT_FAKE_MONOTONIC", "1");
    }
    if (user) {
      // The ordinary user runs a copy of the program: the build tree may be
      // out of that user's reach.
      const std::string why = WhyOrdinaryUserCannotEnter(dir_.Path());
      if (!why.empty()) ADD_FAILURE() << why << " (set TMPDIR to a folder others may enter)";
      args[0] = CopyForOrdinaryUser(args[0], dir_.Path());
      EXPECT_FALSE(args[0].empty()) << "the program could not be copied for the ordinary user";
    }
    auto program = user ? std::make_unique<Program>(args, Log(log), user->uid, user->gid)
                        : std::make_unique<Program>(args, Log(log));
    for (const char* name :
         {"LD_PRELOAD", "FAKETIME_TIMESTAMP_FILE", "FAKETIME_NO_CACHE", "FAKETIME_DONT_FAKE_MONOTONIC"})
      env_.Unset(name);
    EXPECT_TRUE(program->Started());
    return program;
  }

  // --- what it left -------------------------------------------------------------

  QString JournalFolder() const { return home_ + "/.local/state/kestrova"; }
  QString JournalOf(const QDate& day) const { return journal::JournalPath(JournalFolder(), day); }
  std::vector<journal::JournalEntry> Entries(const QDate& day) const {
    return journal::ReadJournal(JournalOf(day), {}).entries;
  }
  QString ListOf(const QDate& day, const char* extension = ".txt") const {
    return DataFolder() + DayText(day) + extension;
  }
  // The times of the day list's rows, "hh:mm:ss".
  static QStringList ListTimes(const QString& path) {
    QStringList times;
    for (const formats::ListFileRow& row : formats::ReadListFile(path).rows) times << row.time.toString("hh:mm:ss");
    return times;
  }
  static QStringList TimesOf(const std::vector<journal::JournalEntry>& entries) {
    QStringList times;
    for (const journal::JournalEntry& e : entries) times << e.time.time().toString("hh:mm:ss");
    return times;
  }
  QByteArray LogOf(const char* name) const { return ReadAll(QString::fromStdString(Log(name))); }

  // Waits up to `limit` for `done`, while `program` runs.
  static bool WaitFor(Program& program, const std::function<bool()>& done, std::chrono::seconds limit = 40s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (done()) return true;
      if (!program.Running()) return done();
      std::this_thread::sleep_for(50ms);
    }
    return done();
  }
  bool WaitForEntries(Program& program, const QDate& day, size_t count, std::chrono::seconds limit = 40s) {
    return WaitFor(
        program, [&] { return Entries(day).size() >= count; }, limit);
  }
  // SIGTERM, and the end by the close (status 0).
  void Stop(Program& program, const char* log) {
    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitForEnd(60s), 0) << LogOf(log).toStdString();
  }

  SimulatorProcess sensor_;
  qint64 offset_ = 0;
  bool faked_ = false;
};

// ---- reports after a restart ---------------------------------------------------------

// The morning's journal is back after a restart, but a report carries only a
// measurement of this run: with a silent sensor nothing is sent when the
// report is due; with one that answers, the report has the new values.
TEST_F(RobustStation, AReportAfterARestartCarriesOnlyAMeasurementOfThisRun) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start(200, "success\n"));
  env_.Set(publish::kWundergroundAddressVariable, server.Address());
  env_.Set("no_proxy", "*");
  WriteIni(
      Ini("[Wunderground]\r\nStationID=ISTATION1\r\nPassword=" + Scrambled("wu-secret") + "\r\nUploadInterval=1\r\n"));
  const QDate day = QDate::currentDate().addDays(-20);
  {
    journal::DayJournal journal(JournalFolder(), {});
    ASSERT_TRUE(journal.Append(
        day, {QDateTime(day, QTime(8, 45)), 1020.0, 30.0, measurement::Trend::Up, measurement::Trend::Up}));
  }
  const publish::WeatherValues stale = publish::WeatherValuesOf(1020.0, 30.0);
  const publish::WeatherValues fresh = publish::WeatherValuesOf(kTruePressure, kTrueTemperature);

  {
    SCOPED_TRACE("a silent sensor: a report due, nothing measured");
    ASSERT_TRUE(StartSensor({"--fault", "silent"})) << sensor_.Error();
    SetClock(QDateTime(day, QTime(9, 4, 54)));
    auto station = Station("silent.log");
    ASSERT_TRUE(WaitFor(*station, [&] { return Now().time() >= QTime(9, 5, 6); }));
    Stop(*station, "silent.log");
    EXPECT_TRUE(server.Unread().isEmpty()) << "a report before any measurement of this run";
  }
  {
    SCOPED_TRACE("a sensor that answers: the report carries its measurement");
    ASSERT_TRUE(StartSensor()) << sensor_.Error();
    SetClock(QDateTime(day, QTime(9, 9, 54)));
    auto station = Station("answering.log");
    ASSERT_TRUE(WaitForEntries(*station, day, 2));
    const HttpRequestSeen request = server.NextRequest();
    Stop(*station, "answering.log");
    EXPECT_TRUE(request.path.contains("baromin=" + fresh.baromin.toLatin1())) << request.path.toStdString();
    EXPECT_TRUE(request.path.contains("tempf=" + fresh.tempf.toLatin1())) << request.path.toStdString();
    EXPECT_FALSE(request.path.contains("baromin=" + stale.baromin.toLatin1()));
    EXPECT_EQ(Entries(day).front().pressure, 1020.0) << "the morning is kept";
  }
  for (const char* log : {"silent.log", "answering.log"}) EXPECT_FALSE(LogOf(log).contains("wu-secret")) << log;
}

// ---- the day files ----------------------------------------------------------------

// A day closed by the station keeps its files as they were made: the next
// day's start, with another colour, title and list format, writes none of
// them again and adds no list in the new format.
TEST_F(RobustStation, AFinishedDayKeepsItsFilesAtTheNextDaysStartWithOtherSettings) {
  ASSERT_TRUE(StartSensor()) << sensor_.Error();
  const QDate day = QDate::currentDate().addDays(-10);
  SetClock(QDateTime(day, QTime(18, 0, 0)));
  {
    auto station = Station("evening.log");
    ASSERT_TRUE(WaitForEntries(*station, day, 2));
    Stop(*station, "evening.log");
  }
  const QStringList names{DayText(day) + ".txt", "P_" + DayText(day) + ".png", "T_" + DayText(day) + ".png"};
  std::map<QString, QByteArray> made;
  for (const QString& name : names) made[name] = ReadAll(DataFolder() + name);
  ASSERT_GE(ListTimes(ListOf(day)).size(), 2) << LogOf("evening.log").toStdString();

  WriteIni(Ini({}, "PressureGraphColor=16711680\r\nPressureGraphHeader=Another title\r\nSaveFormat=1\r\n"));
  SetClock(QDateTime(day.addDays(1), QTime(9, 0, 0)));
  auto station = Station("morning.log");
  ASSERT_TRUE(WaitForEntries(*station, day.addDays(1), 1));
  Stop(*station, "morning.log");
  for (const QString& name : names) EXPECT_EQ(ReadAll(DataFolder() + name), made[name]) << name.toStdString();
  EXPECT_FALSE(QFile::exists(ListOf(day, ".csv"))) << "no list of that day in the new format";
  EXPECT_FALSE(QFile::exists(JournalOf(day)));
  EXPECT_TRUE(LogOf("morning.log").contains("not written again")) << LogOf("morning.log").toStdString();
}

// A day list the user made read-only stays as it is, and the close says why
// it could not be written; the station, run as an ordinary user, still takes
// the list's rows back into the day and writes the pictures.
TEST_F(RobustStation, AReadOnlyDayListIsLeftAsItIsAndTheCloseSaysWhy) {
  const auto user = OrdinaryTestUser();
  if (!user) GTEST_SKIP() << "no ordinary user to run the station as";
  const QDate today = QDate::currentDate();
  QDir().mkpath(DataFolder());
  const QString list = ListOf(today);
  const station::ListRows morning{{"1", DayText(today) + "  0.00.05", "1001.0", "15.00"},
                                  {"2", DayText(today) + "  0.00.10", "1001.1", "15.00"}};
  ASSERT_TRUE(station::SaveListToFile(morning, list, station::kListFormatText));
  const QByteArray before = ReadAll(list);
  ASSERT_EQ(::chmod(QFile::encodeName(list).constData(), 0444), 0);
  // Everything of the home is the user's; the simulator's entry is open to all.
  QDirIterator all(QString::fromStdString(dir_.Path()), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                   QDirIterator::Subdirectories);
  ASSERT_TRUE(GiveToOrdinaryUser(dir_.Path().c_str()));
  while (all.hasNext()) ASSERT_TRUE(GiveToOrdinaryUser(QFile::encodeName(all.next()).constData()));
  const mode_t mask = ::umask(0);
  const bool started = StartSensor();
  ::umask(mask);
  ASSERT_TRUE(started) << sensor_.Error();

  auto station = Station("readonly.log", user);
  ASSERT_TRUE(WaitForEntries(*station, today, 2)) << LogOf("readonly.log").toStdString();
  Stop(*station, "readonly.log");
  const QByteArray log = LogOf("readonly.log");
  EXPECT_EQ(ReadAll(list), before);
  EXPECT_EQ(FileMode(list), 0444);
  EXPECT_TRUE(log.contains("cannot write " + QFile::encodeName(list) + ": the file is read-only (mode 0444)"))
      << log.toStdString();
  EXPECT_TRUE(QFile::exists(DataFolder() + "P_" + DayText(today) + ".png"));
  EXPECT_FALSE(journal::ReadJournal(JournalOf(today), {}).filesWritten) << "the day is not marked written";
}

// ---- journals that cannot be taken as they are ---------------------------------------

// Each kind of journal the station cannot use as it is, through the program:
// it starts, measures into a journal of its own, ends by the close, and
// nothing of what was there is lost or followed.
TEST_F(RobustStation, JournalsThatCannotBeUsedAreKeptAndNeverFollowed) {
  ASSERT_TRUE(StartSensor()) << sensor_.Error();
  const QDate today = QDate::currentDate(), yesterday = today.addDays(-1);
  const QString outside = home_ + "/outside.journal";
  std::vector<journal::JournalEntry> ten;
  for (int i = 0; i < 10; ++i)
    ten.push_back({QDateTime(yesterday, QTime(10, 0, 5 * i)), 1001.0 + i, 15.0, measurement::Trend::Up,
                   measurement::Trend::Right});
  QByteArray fourDamaged = formats::JournalHeaderLine();
  for (int i = 0; i < 10; ++i) fourDamaged += i % 3 == 1 ? QByteArray("damaged\n") : formats::EncodeEntry(ten[i]);
  station::ListRows tenRows;
  for (int i = 0; i < 10; ++i)
    tenRows.append({QString::number(i + 1), DayText(yesterday) + ten[i].time.time().toString("  H.mm.ss"),
                    QString::number(ten[i].pressure, 'f', 1), "15.00"});

  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"today's journal a link to /dev/zero", [&] { ASSERT_TRUE(QFile::link("/dev/zero", JournalOf(today))); },
       [&] {
         EXPECT_EQ(QFileInfo(JournalOf(today) + ".not-a-file").symLinkTarget(), "/dev/zero");
         EXPECT_FALSE(QFileInfo(JournalOf(today)).isSymLink());
       }},
      {"today's journal a link to a file that is not there",
       [&] { ASSERT_TRUE(QFile::link(outside, JournalOf(today))); },
       [&] {
         EXPECT_FALSE(QFile::exists(outside)) << "a file made outside the journal folder";
         EXPECT_TRUE(QFileInfo(JournalOf(today) + ".not-a-file").isSymLink());
       }},
      {"today's journal larger than any day's",
       [&] {
         QFile big(JournalOf(today));
         ASSERT_TRUE(big.open(QIODevice::WriteOnly));
         ASSERT_TRUE(big.resize(qint64(65) * 1024 * 1024));
       },
       [&] {
         const QStringList kept = QDir(JournalFolder()).entryList(QDir::Files);
         bool found = false;
         for (const QString& name : kept) found = found || QFileInfo(JournalFolder() + "/" + name).size() >= 65 << 20;
         EXPECT_TRUE(found) << kept.join(", ").toStdString();
       }},
      {"yesterday's journal of 21 MB without an intact line",
       [&] {
         QFile big(JournalOf(yesterday));
         ASSERT_TRUE(big.open(QIODevice::WriteOnly));
         big.write(formats::JournalHeaderLine());
         const QByteArray line = QByteArray(2047, 'x') + '\n';
         for (int i = 0; i < 21 * 512; ++i) big.write(line);
       },
       [&] {
         EXPECT_GE(QFileInfo(JournalOf(yesterday) + ".damaged").size(), 21 << 20);
         EXPECT_FALSE(QFile::exists(ListOf(yesterday))) << "no list made from nothing";
       }},
      {"yesterday's journal with 4 of 10 lines damaged, its list whole",
       [&] {
         QFile file(JournalOf(yesterday));
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write(fourDamaged);
         QDir().mkpath(DataFolder());
         ASSERT_TRUE(station::SaveListToFile(tenRows, ListOf(yesterday), station::kListFormatText));
       },
       [&] {
         EXPECT_EQ(ListTimes(ListOf(yesterday)), TimesOf(ten)) << "every row of the list is kept";
         EXPECT_EQ(ReadAll(JournalOf(yesterday) + ".damaged"), fourDamaged) << "kept aside, never deleted";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(JournalFolder()).removeRecursively();
    QDir(DataFolder()).removeRecursively();
    QFile::remove(outside);
    ASSERT_TRUE(QDir().mkpath(JournalFolder()));
    c.prepare();
    auto station = Station("journals.log");
    EXPECT_TRUE(WaitFor(*station, [&] { return Entries(today).size() >= 1; })) << LogOf("journals.log").toStdString();
    Stop(*station, "journals.log");
    c.check();
  }
}

// As an ordinary user, today's journal that cannot be read (mode 000) is
// kept where it is across midnight; the day's rows go on in memory and into
// the day files.
TEST_F(RobustStation, AnUnreadableJournalIsKeptAcrossMidnight) {
  const auto user = OrdinaryTestUser();
  if (!user) GTEST_SKIP() << "no ordinary user to run the station as";
  const QDate day = QDate::currentDate().addDays(-5);
  {
    journal::DayJournal journal(JournalFolder(), {});
    for (int i = 0; i < 5; ++i)
      ASSERT_TRUE(journal.Append(
          day, {QDateTime(day, QTime(23, 50, i)), 1001.0, 15.0, measurement::Trend::Up, measurement::Trend::Up}));
  }
  const QByteArray rows = ReadAll(JournalOf(day));
  QDirIterator all(QString::fromStdString(dir_.Path()), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                   QDirIterator::Subdirectories);
  ASSERT_TRUE(GiveToOrdinaryUser(dir_.Path().c_str()));
  while (all.hasNext()) ASSERT_TRUE(GiveToOrdinaryUser(QFile::encodeName(all.next()).constData()));
  ASSERT_EQ(::chmod(QFile::encodeName(JournalOf(day)).constData(), 0), 0);
  const mode_t mask = ::umask(0);
  const bool started = StartSensor();
  ::umask(mask);
  ASSERT_TRUE(started) << sensor_.Error();

  SetClock(QDateTime(day, QTime(23, 59, 48)));
  auto station = Station("midnight.log", user);
  ASSERT_TRUE(WaitForEntries(*station, day.addDays(1), 1)) << LogOf("midnight.log").toStdString();
  Stop(*station, "midnight.log");
  EXPECT_EQ(ReadAll(JournalOf(day)), rows) << "its rows are all there";
  EXPECT_EQ(FileMode(JournalOf(day)), 0);
  // Told at midnight: by the journal itself, or by the archive's check
  // before retiring it, whichever reads it first.
  const QString log = LogOf("midnight.log");
  EXPECT_TRUE(log.contains("was never read; it is kept where it is") ||
              log.contains(JournalOf(day) + " could not be read again; it is kept"))
      << log.toStdString();
}

// ---- a clock that jumps --------------------------------------------------------------

// A clock set forward over midnight (a laptop that slept): the day changes
// at the first tick of the new date, the old day's files hold its rows, the
// new day's rows go to the new day.
TEST_F(RobustStation, AClockJumpingForwardOverMidnightChangesTheDay) {
  ASSERT_TRUE(StartSensor()) << sensor_.Error();
  const QDate day = QDate::currentDate().addDays(-30), next = day.addDays(1);
  SetClock(QDateTime(day, QTime(23, 50, 0)));
  auto station = Station("forward.log");
  ASSERT_TRUE(WaitForEntries(*station, day, 2));
  const QStringList before = TimesOf(Entries(day));
  SetClock(QDateTime(next, QTime(0, 10, 0)));
  ASSERT_TRUE(WaitForEntries(*station, next, 2)) << LogOf("forward.log").toStdString();
  Stop(*station, "forward.log");
  const QStringList closed = ListTimes(ListOf(day));
  EXPECT_GE(closed.size(), before.size());
  EXPECT_EQ(closed.first(before.size()), before);
  for (const QString& t : closed) EXPECT_LT(t, "23:51:00") << "a row of the new day in the old day's list";
  for (const QString& t : ListTimes(ListOf(next))) EXPECT_GE(t, "00:10:00");
  EXPECT_FALSE(QFile::exists(JournalOf(day))) << "the old day is closed";
}

// A clock set back over midnight (an NTP step): the day is not closed a
// second time, rows measured under the old date (the seconds of it no tick
// had handled) go to that date's journal, and after the next start every
// journalled row is in its date's list.
TEST_F(RobustStation, AClockSetBackOverMidnightClosesNoDayTwiceAndLosesNoRow) {
  ASSERT_TRUE(StartSensor()) << sensor_.Error();
  const QDate day = QDate::currentDate().addDays(-40), next = day.addDays(1);
  const QByteArray dayWritten = "the day files of " + day.toString(Qt::ISODate).toLatin1() + " are written";
  const QByteArray nextWritten = "the day files of " + next.toString(Qt::ISODate).toLatin1() + " are written";
  SetClock(QDateTime(day, QTime(23, 59, 56)));
  auto station = Station("back.log");
  ASSERT_TRUE(WaitForEntries(*station, next, 2)) << LogOf("back.log").toStdString();
  SetClock(QDateTime(day, QTime(23, 59, 39)));
  ASSERT_TRUE(WaitFor(*station, [&] { return Entries(day).size() >= 3; })) << LogOf("back.log").toStdString();
  ASSERT_TRUE(WaitFor(*station, [&] { return Entries(next).size() >= 4; })) << "past midnight again";
  const QStringList dayAgain = TimesOf(Entries(day));
  Stop(*station, "back.log");
  const QStringList nextRows = TimesOf(Entries(next));
  const QByteArray log = LogOf("back.log");
  EXPECT_EQ(log.count(dayWritten), 1) << "closed once, at midnight\n" << log.toStdString();
  EXPECT_EQ(log.count(nextWritten), 1) << "written once, by the close\n" << log.toStdString();
  EXPECT_EQ(ListTimes(ListOf(next)), nextRows) << "every row of the new day, from both sides of the step";
  for (const QString& t : dayAgain) EXPECT_LT(t, "23:59:56") << "only seconds no tick had handled";

  // The next start writes the old date's rows into its list, beside the rows
  // it had.
  const QStringList closedAtMidnight = ListTimes(ListOf(day));
  SetClock(QDateTime(next, QTime(0, 5, 0)));
  auto again = Station("again.log");
  ASSERT_TRUE(WaitForEntries(*again, next, nextRows.size() + 1)) << LogOf("again.log").toStdString();
  Stop(*again, "again.log");
  const QStringList dayList = ListTimes(ListOf(day));
  for (const QString& t : closedAtMidnight + dayAgain) EXPECT_TRUE(dayList.contains(t)) << t.toStdString();
  EXPECT_FALSE(QFile::exists(JournalOf(day)));
}

// ---- signals -------------------------------------------------------------------------

// SIGTERM at random moments while readings go (every answer of the sensor
// comes late): the day list written at the end holds every journalled row.
TEST_F(RobustStation, SigtermDuringAReadingLeavesEveryJournalledRowInTheDayList) {
  // Five readings a measurement, each answer 350 ms late: a reading is
  // under way most of the time.
  WriteIni(
      "[General]\r\nMeasurementInterval=0\r\nAveraging=5\r\nSmoothing=0\r\nSaveFormat=0\r\n"
      "[FTP]\r\nUploadInterval=-1\r\n");
  ASSERT_TRUE(StartSensor({"--fault", "late:350"})) << sensor_.Error();
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    QDir(JournalFolder()).removeRecursively();
    QDir(DataFolder()).removeRecursively();
    const QDate today = QDate::currentDate();
    auto station = Station("reading.log");
    ASSERT_TRUE(WaitForEntries(*station, today, 1, 60s)) << LogOf("reading.log").toStdString();
    std::this_thread::sleep_for(std::chrono::milliseconds(QRandomGenerator::global()->bounded(5000)));
    Stop(*station, "reading.log");
    const QDate day = Entries(today).empty() ? QDate::currentDate() : today;
    EXPECT_EQ(ListTimes(ListOf(day)), TimesOf(Entries(day))) << LogOf("reading.log").toStdString();
  }
}

// Whether process `pid` catches `signal` (its handler is installed).
bool Catches(pid_t pid, int signal) {
  const QByteArray status = ReadAll(QString("/proc/%1/status").arg(pid));
  const int at = status.indexOf("\nSigCgt:");
  if (at < 0) return false;
  const quint64 caught = status.mid(at + 8, status.indexOf('\n', at + 1) - at - 8).trimmed().toULongLong(nullptr, 16);
  return caught & (quint64(1) << (signal - 1));
}

// A signal at any moment of the start-up, from the moment its handler is in
// place (the first thing the program does) through the first second, ends
// the station by its close (status 0), never by the signal's default action.
TEST_F(RobustStation, ASignalDuringTheStartUpEndsTheStationByTheClose) {
  ASSERT_TRUE(StartSensor()) << sensor_.Error();
  for (int run = 0; run < 6; ++run) {
    const int after = run == 0 ? 0 : QRandomGenerator::global()->bounded(1000);
    SCOPED_TRACE("SIGTERM " + std::to_string(after) + " ms after the handler is in place");
    auto station = Station("startup.log");
    ASSERT_TRUE(WaitFor(
        *station, [&] { return Catches(station->Pid(), SIGTERM); }, 20s));
    std::this_thread::sleep_for(std::chrono::milliseconds(after));
    station->Signal(SIGTERM);
    EXPECT_EQ(station->WaitForEnd(60s), 0) << LogOf("startup.log").toStdString();
  }
}

// ---- what the station tells ------------------------------------------------------------

// The settings file a first close writes, for a user who never touched a
// setting: the three sections and 41 keys users and their tools know, in
// the order the station writes them, and no section of ours beyond them.
TEST_F(RobustStation, AFirstCloseWritesTheThreeSectionsAndTheirKeys) {
  const QString path = home_ + "/.config/Kestrova/Kestrova.ini";
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(StartSensor()) << sensor_.Error();
  auto station = Station("first.log");
  ASSERT_TRUE(WaitForEntries(*station, QDate::currentDate(), 1));
  Stop(*station, "first.log");
  const QByteArray expected =
      "[General]\r\n"
      "Averaging=5\r\n"
      "Language=English\r\n"
      "ListSaveDir=\r\n"
      "MeasurementInterval=1\r\n"
      "PngSaveDir=\r\n"
      "PressureDateString=Date:\r\n"
      "PressureGraphAutoScale=0\r\n"
      "PressureGraphColor=255\r\n"
      "PressureGraphDotted=0\r\n"
      "PressureGraphHeader=Barometric Pressure (hPa.)\r\n"
      "PressureGraphMaxValue=1100\r\n"
      "PressureGraphMinValue=700\r\n"
      "PressureGraphStepped=0\r\n"
      "PressureGraphWidth=1\r\n"
      "PressureImageSize=275\r\n"
      "SaveFormat=0\r\n"
      "Smoothing=1\r\n"
      "TemperatureDateString=Date:\r\n"
      "TemperatureGraphAutoScale=0\r\n"
      "TemperatureGraphColor=255\r\n"
      "TemperatureGraphDotted=0\r\n"
      "TemperatureGraphHeader=Sensor Temperature (\xB0"
      "C.)\r\n"
      "TemperatureGraphMaxValue=80\r\n"
      "TemperatureGraphMinValue=-40\r\n"
      "TemperatureImageSize=275\r\n"
      "TemperatureGraphWidth=1\r\n"
      "TemperatureGraphStepped=0\r\n"
      "VerticalThermometer=0\r\n"
      "[FTP]\r\n"
      "BarometerName=Barometer.png\r\n"
      "Host=\r\n"
      "Password=\r\n"
      "PressureGraphName=Pressure.png\r\n"
      "ServerDir=\r\n"
      "TemperatureGraphName=Temperature.png\r\n"
      "ThermometerName=Thermometer.png\r\n"
      "UploadInterval=7\r\n"
      "UploadPictures=0\r\n"
      "User=\r\n"
      "[Wunderground]\r\n"
      "Password=\r\n"
      "StationID=\r\n"
      "UploadInterval=0\r\n";
  const QByteArray written = ReadAll(path);
  EXPECT_EQ(written, expected) << written.toStdString();
  EXPECT_EQ(written.count('['), 3);
  EXPECT_EQ(written.count('='), 41);
  EXPECT_EQ(FileMode(path), 0600);
}

// MQTT: while the sensor is gone the discovered sensors are unavailable, and
// the next measurement brings them back; the program's own status stays
// "online" all along.
TEST_F(RobustStation, MqttAvailabilityFollowsTheSensor) {
  MosquittoBroker broker;
  WriteIni(Ini("[MQTT]\r\nEnabled=1\r\nHost=127.0.0.1\r\nPort=" + QByteArray::number(broker.Port()) +
               "\r\nTopicPrefix=wx\r\nPublishInterval=-1\r\nDiscovery=1\r\n"));
  MqttSubscriber hub(broker.Port(), "wx/#");
  ASSERT_TRUE(StartSensor()) << sensor_.Error();
  auto station = Station("mqtt.log");
  const auto is = [](const char* payload) {
    return [payload](const ReceivedMessage& m) { return m.payload == payload; };
  };
  ASSERT_TRUE(hub.WaitFor("wx/availability", 40000, is("online"))) << LogOf("mqtt.log").toStdString();
  ASSERT_TRUE(hub.WaitFor("wx/pressure", 10000));
  hub.Clear();

  sensor_.Stop();
  ASSERT_TRUE(hub.WaitFor("wx/availability", 20000, is("offline"))) << LogOf("mqtt.log").toStdString();
  hub.Clear();
  ASSERT_TRUE(StartSensor()) << sensor_.Error();
  const auto back = hub.WaitFor("wx/availability", 40000, is("online"));
  ASSERT_TRUE(back) << LogOf("mqtt.log").toStdString();
  const auto measured = hub.WaitFor("wx/pressure", 10000);
  ASSERT_TRUE(measured);
  EXPECT_LE(back->arrived, measured->arrived) << "available again with the measurement";
  Stop(*station, "mqtt.log");
  for (const ReceivedMessage& m : hub.Messages())
    if (m.topic == "wx/status")
      EXPECT_TRUE(m.payload == "online" || m.arrived >= back->arrived) << m.payload.toStdString();
}

// The log on stderr: the start's version, settings file and folders; the
// sensor found, lost and found again; each failed upload; the day's files.
// Never a password.
TEST_F(RobustStation, TheLogTellsHowTheStationIs) {
  LoopbackHttpServer refusing;
  ASSERT_TRUE(refusing.Start(200, "INVALIDPASSWORDID|Password wu-secret is incorrect\n"));
  env_.Set(publish::kWundergroundAddressVariable, refusing.Address());
  env_.Set("no_proxy", "*");
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const QByteArray ftpHost = "127.0.0.1:" + QByteArray::number(closed.serverPort());
  closed.close();  // nothing takes FTP connections there
  WriteIni(
      "[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\nSmoothing=0\r\nSaveFormat=0\r\n"
      "[FTP]\r\nHost=" +
      ftpHost + "\r\nUser=u\r\nPassword=" + Scrambled("ftp-secret") +
      "\r\nUploadInterval=0\r\nUploadPictures=1\r\n"
      "[Wunderground]\r\nStationID=ISTATION1\r\nPassword=" +
      Scrambled("wu-secret") + "\r\nUploadInterval=1\r\n");
  ASSERT_TRUE(StartSensor()) << sensor_.Error();
  // Just before a report is due.
  const QDateTime now = QDateTime::currentDateTime();
  SetClock(QDateTime(now.date(), QTime(now.time().hour(), 4, 50)));
  auto station = Station("log.log");
  const auto told = [&](const QByteArray& line) {
    return WaitFor(*station, [&] { return LogOf("log.log").contains(line); });
  };
  EXPECT_TRUE(told("kestrova: sensor found (serial SIM0001)"));
  EXPECT_TRUE(told("kestrova: FTP upload failed: "));
  EXPECT_TRUE(told("kestrova: Weather Underground report failed: "));
  sensor_.Stop();
  EXPECT_TRUE(told("kestrova: sensor lost"));
  ASSERT_TRUE(StartSensor()) << sensor_.Error();
  EXPECT_TRUE(told("kestrova: sensor found again"));
  Stop(*station, "log.log");
  const QByteArray log = LogOf("log.log");
  for (const QByteArray& line :
       {QByteArray("kestrova: Kestrova "),
        "kestrova: settings file: " + QFile::encodeName(home_) + "/.config/Kestrova/Kestrova.ini",
        "kestrova: day files (lists and graphs) go to: " + QFile::encodeName(DataFolder()),
        "kestrova: the day journals are kept in: " + QFile::encodeName(JournalFolder()),
        "kestrova: the day files of " + Today().toString(Qt::ISODate).toLatin1() + " are written: "})
    EXPECT_TRUE(log.contains(line)) << line.toStdString() << " in\n" << log.toStdString();
  EXPECT_TRUE(log.contains("Password *** is incorrect")) << log.toStdString();
  for (const char* secret : {"ftp-secret", "wu-secret"}) EXPECT_FALSE(log.contains(secret)) << secret;
}

}  // namespace
}  // namespace kestrova::testing

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
