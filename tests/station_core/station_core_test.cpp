// The station's core driven without any window: a scripted sensor on the
// in-process HID platform, a clock the test sets, private folders. A day of
// ticks, the day change with its files and journal, what is published and
// with which measurement, and the station without windows (the service).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <functional>
#include <map>
#include <memory>

#include "formats/journal/journal_reader.h"
#include "formats/list/list_file_reader.h"
#include "measurement/measurement_text.h"
#include "publish/networks/wow.h"
#include "publish/wunderground/wunderground.h"
#include "sensor/hid_unit.h"
#include "settings/settings_model.h"
#include "station/app/service.h"
#include "station/core/station.h"
#include "station/journal/day_journal.h"
#include "station/list/list_files.h"
#include "tests/platform_services/env_guard.h"
#include "tests/publish_wu/loopback_http_server.h"
#include "tests/support/fake_hid.h"
#include "tests/support/ticks.h"
#include "tests/support/kept_ftp_session.h"
#include "tests/support/sim_process.h"
#include "tools/sim/sim_model.h"

namespace kestrova::testing {
namespace {

constexpr char kSensorPath[] = "/dev/hidraw-core-0";

QDateTime At(int day, int h, int m, int s) { return {QDate(2013, 3, day), QTime(h, m, s)}; }

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class StationCore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(home_.Path().empty());
    env_.Unset("KESTROVA_SIM_DIR");
    for (const char* sub : {"/config", "/data", "/journal", "/tmp"}) QDir().mkpath(Home() + sub);
    SetTruth(1013.25, 20.0);
    FakeDeviceSpec spec;
    spec.attributes = {sensor::kSensorVendorId, sensor::kSensorProductId, 0x0100};
    spec.serial = "SN-CORE";
    spec.answer = [this](const Report& command) -> std::optional<Report> { return model_->Answer(command, 0.0); };
    hid_.Add(kSensorPath, std::move(spec));
  }

  QString Home() const { return QString::fromStdString(home_.Path()); }
  QString DataFolder() const { return Home() + "/data/"; }
  QString JournalFolder() const { return Home() + "/journal"; }

  void WriteSettings(const QByteArray& ini) {
    QFile file(Home() + "/config/Kestrova.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ini);
  }

  void SetTruth(double hpa, double celsius) {
    sim::ModelConfig config;
    config.values = {celsius, hpa};
    model_ = std::make_unique<sim::SensorModel>(config);
  }

  station::CoreSeams Seams() {
    station::CoreSeams seams;
    seams.hid.platform = &hid_;
    seams.clock = [this] { return now_; };
    seams.folders = {Home() + "/config/", DataFolder(), JournalFolder(), Home() + "/tmp/"};
    seams.folders.archive = Home() + "/share/archive.sqlite";
    seams.watchUsb = false;
    seams.ticks = &ticks_;
    seams.ftpSessions = [this] { return std::make_unique<KeptFtpSession>(ftp_); };
    return seams;
  }

  void Start() {
    station_ = std::make_unique<station::Station>(settings_, Seams());
    station_->Start();
    WaitForTheSensor();
  }

  void WaitForTheSensor() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !station_->SensorBusy(); }, 20000));
    QCoreApplication::processEvents();
  }

  void TickAt(const QDateTime& t) {
    now_ = t;
    ticks_.Fire();
    WaitForTheSensor();
  }

  station::Station& Core() { return *station_; }

  QDateTime now_ = At(6, 23, 0, 0);
  FakeHidPlatform hid_;
  std::unique_ptr<sim::SensorModel> model_;
  std::map<QString, QByteArray> ftp_;
  settings::SettingsModel settings_;
  ManualTicks ticks_;  // outlives the station
  std::unique_ptr<station::Station> station_;
  TempDir home_;
  EnvGuard env_;
};

// A day of ticks, every wall-clock second, measuring every 30 minutes: each
// measurement is journalled and in the record; at midnight the day's files
// are written with all of them, its journal retired, and the new day begins.
TEST_F(StationCore, ADayOfTicksThenTheDayChange) {
  WriteSettings(
      "[General]\r\nMeasurementInterval=9\r\nAveraging=1\r\nSmoothing=0\r\nSaveFormat=1\r\n"
      "[FTP]\r\nUploadInterval=-1\r\n");
  now_ = At(6, 0, 0, 0);
  Start();
  std::vector<QDate> ended;
  QObject::connect(&Core(), &station::Station::dayEnded, [&](const QDate& d) { ended.push_back(d); });
  for (int second = 0; second < 86400; ++second) {
    now_ = At(6, 0, 0, 0).addSecs(second);
    ticks_.Fire();
    if (Core().SensorBusy()) WaitForTheSensor();
    if (second == 12 * 3600 + 1) {
      // Midday: the journal holds every measurement of the morning, in order.
      const auto journal = station::journal::ReadJournal(
          station::journal::JournalPath(JournalFolder(), QDate(2013, 3, 6)), [](const QString&) {});
      ASSERT_EQ(journal.entries.size(), 25u);
      EXPECT_EQ(journal.entries.back().time, At(6, 12, 0, 0));
    }
  }
  EXPECT_EQ(Core().Record().Count(), 48);
  EXPECT_EQ(Core().Day(), QDate(2013, 3, 6));
  EXPECT_TRUE(ended.empty());

  TickAt(At(7, 0, 0, 0));
  EXPECT_EQ(ended, std::vector<QDate>{QDate(2013, 3, 6)});
  EXPECT_EQ(Core().Day(), QDate(2013, 3, 7));
  EXPECT_EQ(Core().Record().Count(), 1) << "the new day's first measurement";
  EXPECT_EQ(Core().Record().At(0).time, At(7, 0, 0, 0));
  const QByteArray list = ReadAll(DataFolder() + "6-3-2013.csv");
  EXPECT_EQ(list.count("\r\n"), 48) << list.left(200).toStdString();
  for (const char* picture : {"P_6-3-2013.png", "T_6-3-2013.png"})
    EXPECT_EQ(QImage(DataFolder() + picture).size(), QSize(600, 300)) << picture;
  // Retired once the archive holds its rows (checked off the station's thread).
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return !QFile::exists(station::journal::JournalPath(JournalFolder(), QDate(2013, 3, 6))); }, 10000))
      << "a day whose files were written is retired";
  EXPECT_TRUE(QFile::exists(station::journal::JournalPath(JournalFolder(), QDate(2013, 3, 7))));
}

// The uploads of a tick go out with the measurement of that tick; a report
// after a restart waits for a measurement of this run.
TEST_F(StationCore, PublishersGetTheMeasurementOfTheirTick) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start(200, "success\n")) << "python3 http.server did not start";
  env_.Set(publish::kWundergroundAddressVariable, server.Address());
  env_.Set("no_proxy", "*");
  WriteSettings(
      "[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\nSmoothing=0\r\n"
      "[FTP]\r\nHost=ftp.example\r\nUser=u\r\nPassword=\r\nUploadInterval=0\r\nUploadPictures=15\r\n"
      "[Wunderground]\r\nStationID=ISTATION1\r\nPassword=\r\nUploadInterval=1\r\n");
  Start();
  settings_.Set(&settings::StationSettings::ftpPassword, QStringLiteral("secret"));
  settings_.Set(&settings::StationSettings::wuPassword, QStringLiteral("secret"));

  // 9:05:00: measure, FTP and Weather Underground all due.
  SetTruth(1001.5, 12.25);
  TickAt(At(6, 9, 5, 0));
  bool ftpEnded = false;
  QObject::connect(&Core().Ftp(), &publish::FtpUploads::finished, [&] { ftpEnded = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return ftpEnded; }, 20000));
  ASSERT_EQ(ftp_.size(), 4u);
  const QImage barometer = QImage::fromData(ftp_["Barometer.png"]);
  EXPECT_FALSE(barometer.isNull());
  EXPECT_EQ(QImage::fromData(ftp_["Pressure.png"]).size(), QSize(600, 300));
  ASSERT_TRUE(QTest::qWaitFor([this] { return !Core().Wunderground().Running(); }, 20000));
  const HttpRequestSeen request = server.NextRequest();
  const publish::WeatherValues sent =
      publish::WeatherValuesOf(Core().LastMeasured()->pressure, Core().LastMeasured()->temperature);
  EXPECT_TRUE(request.path.contains("baromin=" + sent.baromin.toLatin1())) << request.path.toStdString();
  EXPECT_TRUE(request.path.contains("tempf=" + sent.tempf.toLatin1())) << request.path.toStdString();
  EXPECT_NEAR(Core().LastMeasured()->pressure, 1001.5, 0.05);

  // A restart later that day: the morning comes back from the journal, but
  // nothing of it is reported; the first report carries a new measurement.
  QString failed;
  Core().Close();
  ASSERT_TRUE(Core().SaveSettings(&failed)) << failed.toStdString();
  station_.reset();
  now_ = At(6, 9, 9, 58);
  Start();
  EXPECT_EQ(Core().Record().Count(), 1) << "the morning is back";
  EXPECT_FALSE(Core().LastMeasured().has_value());
  now_ = At(6, 9, 10, 0);
  settings_.Set(&settings::StationSettings::measurementInterval, -1);  // no measurement at 9:10
  TickAt(now_);
  EXPECT_FALSE(Core().Wunderground().Running()) << "nothing of this run to report";
  EXPECT_TRUE(server.NextRequest().path.isEmpty());
}

// A weather network (WOW, at a loopback server) gets the measurement of its
// tick with the barometer's sea-level pressure; after a restart with its
// report due, nothing restored from the journal goes, only a measurement
// this run takes.
TEST_F(StationCore, AWeatherNetworkGetsItsTicksMeasurementAndNothingStale) {
  LoopbackHttpServer wow;
  ASSERT_TRUE(wow.Start(200, "{}")) << "python3 http.server did not start";
  env_.Set("no_proxy", "*");
  WriteSettings(
      "[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\nSmoothing=0\r\n[FTP]\r\nUploadInterval=-1\r\n"
      "[Barometer]\r\nAltitude=100\r\n[WOW]\r\nEnabled=1\r\nSiteID=917\r\nServer=" +
      wow.Address() + "/automaticreading\r\n");
  Start();
  publish::NetworkAccount account = settings_.Section(publish::kWowSection);
  account.secret = QStringLiteral("123456");
  settings_.SetSection(publish::kWowSection, account);

  SetTruth(1001.5, 12.25);
  TickAt(At(6, 9, 5, 0));
  ASSERT_TRUE(QTest::qWaitFor([this] { return !Core().Networks().Running(); }, 20000));
  const auto m = *Core().LastMeasured();
  EXPECT_NEAR(m.pressure, 1001.5, 0.05);
  const publish::WeatherValues seaLevel = publish::WeatherValuesOf(Core().Barometer().SeaLevelHpa(m), m.temperature);
  EXPECT_NE(seaLevel.baromin, publish::WeatherValuesOf(m.pressure, m.temperature).baromin)
      << "100 m up: never the station pressure labelled as sea level";
  EXPECT_EQ(wow.NextRequest().path, "/automaticreading?siteid=917&siteAuthenticationKey=123456&dateutc=" +
                                        m.time.toUTC().toString("yyyy-MM-dd+HH'%3A'mm'%3A'ss").toLatin1() +
                                        "&baromin=" + seaLevel.baromin.toLatin1() +
                                        "&tempf=" + seaLevel.tempf.toLatin1() + "&softwaretype=Kestrova");

  // A restart 10 minutes on, WOW's report due: the morning comes back from
  // the journal, but nothing goes until this run measures.
  QString failed;
  Core().Close();
  ASSERT_TRUE(Core().SaveSettings(&failed)) << failed.toStdString();
  station_.reset();
  now_ = At(6, 9, 14, 58);
  Start();
  EXPECT_EQ(Core().Record().Count(), 1) << "the morning is back";
  settings_.Set(&settings::StationSettings::measurementInterval, -1);  // no measurement at 9:15
  TickAt(At(6, 9, 15, 0));
  EXPECT_FALSE(Core().Networks().Running());
  EXPECT_TRUE(wow.NextRequest().path.isEmpty()) << "nothing stale";
  settings_.Set(&settings::StationSettings::measurementInterval, 0);
  SetTruth(990.0, -3.5);
  TickAt(At(6, 9, 15, 5));
  ASSERT_TRUE(QTest::qWaitFor([this] { return !Core().Networks().Running(); }, 20000));
  const QByteArray next = wow.NextRequest().path;
  EXPECT_TRUE(next.contains("dateutc=" +
                            Core().LastMeasured()->time.toUTC().toString("yyyy-MM-dd+HH'%3A'mm'%3A'ss").toLatin1()))
      << next.toStdString();
  EXPECT_EQ(wow.Unread(), QByteArray()) << "one report";
}

// The station without windows: no widget at all, and it measures, journals
// and writes its files at the close as under the windows.
TEST_F(StationCore, TheServiceMakesNoWidget) {
  WriteSettings("[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\nSaveFormat=0\r\n[FTP]\r\nUploadInterval=-1\r\n");
  station::StationService service(Seams());
  service.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service.Core().SensorBusy(); }, 20000));
  for (int s : {0, 5, 10}) {
    now_ = At(6, 23, 0, s);
    ticks_.Fire();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.Core().SensorBusy(); }, 20000));
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(service.Core().Record().Count(), 3);
  QString failed;
  EXPECT_TRUE(service.Close(&failed));
  EXPECT_EQ(ReadAll(DataFolder() + "6-3-2013.txt").count("\r\n"), 3);
  EXPECT_EQ(QImage(DataFolder() + "P_6-3-2013.png").size(), QSize(600, 300));
  EXPECT_TRUE(QApplication::allWidgets().isEmpty()) << QApplication::allWidgets().size() << " widgets";
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

// ---- the day files ----------------------------------------------------------------

// The times of a day list's rows, "hh:mm:ss", in file order.
QStringList ListTimes(const QString& path) {
  QStringList times;
  for (const formats::ListFileRow& row : formats::ReadListFile(path).rows) times << row.time.toString("hh:mm:ss");
  return times;
}

// A day closed by the station keeps its files as they were made: the next
// start on a later day, with other settings, neither draws them again nor
// adds a list in the new format.
TEST_F(StationCore, AFinishedDayIsNotWrittenAgainAtTheNextDaysStart) {
  WriteSettings(
      "[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\nSmoothing=0\r\nSaveFormat=0\r\n"
      "[FTP]\r\nUploadInterval=-1\r\n");
  now_ = At(6, 18, 0, 0);
  Start();
  for (int s : {0, 5, 10}) TickAt(At(6, 18, 0, s));
  Core().Close();
  ASSERT_TRUE(Core().SaveDay());
  station_.reset();
  const QStringList names{"6-3-2013.txt", "P_6-3-2013.png", "T_6-3-2013.png"};
  std::map<QString, QByteArray> made;
  for (const QString& name : names) made[name] = ReadAll(DataFolder() + name);
  ASSERT_EQ(made["6-3-2013.txt"].count("\r\n"), 3);

  WriteSettings(
      "[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\nSmoothing=0\r\nSaveFormat=1\r\n"
      "PressureGraphColor=16711680\r\nPressureGraphHeader=Another title\r\n[FTP]\r\nUploadInterval=-1\r\n");
  now_ = At(7, 9, 0, 0);
  Start();
  for (const QString& name : names) EXPECT_EQ(ReadAll(DataFolder() + name), made[name]) << name.toStdString();
  EXPECT_FALSE(QFile::exists(DataFolder() + "6-3-2013.csv")) << "no second list in the new format";
  EXPECT_FALSE(QFile::exists(station::journal::JournalPath(JournalFolder(), QDate(2013, 3, 6))));
}

// A stop and a start again within the second of the last measurement (a
// restart by systemd, kill -9 and up again): that second is not measured a
// second time; the next due second is.
TEST_F(StationCore, ARestartWithinTheSecondOfTheLastRowDoesNotMeasureItAgain) {
  WriteSettings(
      "[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\nSmoothing=0\r\nSaveFormat=0\r\n"
      "[FTP]\r\nUploadInterval=-1\r\n");
  now_ = At(6, 18, 0, 0);
  Start();
  for (int s : {0, 5}) TickAt(At(6, 18, 0, s));
  station_.reset();  // no close: as after kill -9

  now_ = At(6, 18, 0, 5).addMSecs(400);
  Start();
  ASSERT_EQ(Core().Record().Count(), 2) << "today's journal back";
  TickAt(At(6, 18, 0, 5).addMSecs(600));
  EXPECT_EQ(Core().Record().Count(), 2) << "18.00.05 measured once";
  TickAt(At(6, 18, 0, 10));
  EXPECT_EQ(Core().Record().Count(), 3);
  const auto journal = station::journal::ReadJournal(
      station::journal::JournalPath(JournalFolder(), QDate(2013, 3, 6)), [](const QString&) {});
  ASSERT_EQ(journal.entries.size(), 3u);
  EXPECT_EQ(journal.entries[1].time, At(6, 18, 0, 5));
  EXPECT_EQ(journal.entries[2].time, At(6, 18, 0, 10));
}

// A journal of an earlier day that lost lines never takes rows from that
// day's list: the list keeps every row, the journal is kept aside.
TEST_F(StationCore, ADamagedJournalNeverTakesRowsFromTheDayList) {
  WriteSettings(
      "[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\nSmoothing=0\r\nSaveFormat=0\r\n"
      "[FTP]\r\nUploadInterval=-1\r\n");
  const QString journalPath = station::journal::JournalPath(JournalFolder(), QDate(2013, 3, 5));
  const QString list = DataFolder() + "5-3-2013.txt";
  struct Case {
    const char* name;
    std::function<QByteArray(const QList<QByteArray>& lines)> damage;  // the journal's lines, header first
  };
  const Case cases[] = {
      {"4 of 10 lines damaged",
       [](const QList<QByteArray>& lines) {
         QByteArray bytes;
         for (int i = 0; i < lines.size(); ++i) bytes += (i % 3 == 2 ? "damaged" : lines[i]) + '\n';
         return bytes;
       }},
      {"every line damaged", [](const QList<QByteArray>& lines) { return lines[0] + "\ngarbage\nmore garbage\n"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(DataFolder()).removeRecursively();
    QDir(JournalFolder()).removeRecursively();
    QDir().mkpath(DataFolder());
    // A day of ten rows, its files written; then the station is gone
    // without a word (the journal ends without the written mark).
    now_ = At(5, 10, 0, 0);
    Start();
    for (int i = 0; i < 10; ++i) TickAt(At(5, 10, 0, 5 * i));
    ASSERT_TRUE(Core().SaveDay());
    station_.reset();
    const QStringList tenTimes = ListTimes(list);
    ASSERT_EQ(tenTimes.size(), 10);
    QList<QByteArray> lines = ReadAll(journalPath).split('\n');
    lines.removeLast();  // after the last newline
    lines.removeLast();  // the written mark
    QFile journal(journalPath);
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate));
    journal.write(c.damage(lines));
    journal.close();

    now_ = At(6, 9, 0, 0);
    Start();
    // The journal goes once the archive is known to hold its rows: its
    // check may still be under way when the sensor has answered.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !station_->Archive().Busy(); }, 20000));
    station_.reset();
    EXPECT_EQ(ListTimes(list), tenTimes) << ReadAll(list).toStdString();
    EXPECT_FALSE(QFile::exists(journalPath));
    EXPECT_TRUE(QFile::exists(journalPath + ".damaged")) << "kept aside, never deleted";
  }
}

// Rows measured while the journal could not be written are in the day list
// the close wrote; a start later that day takes them back, and the next
// close keeps them.
TEST_F(StationCore, RowsTheJournalLacksComeBackFromTheDayList) {
  WriteSettings(
      "[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\nSmoothing=0\r\nSaveFormat=1\r\n"
      "[FTP]\r\nUploadInterval=-1\r\n");
  QDir(JournalFolder()).removeRecursively();
  {
    QFile blocker(JournalFolder());  // no journal folder can be made
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  now_ = At(6, 10, 0, 0);
  Start();
  for (int s : {0, 5, 10}) TickAt(At(6, 10, 0, s));
  Core().Close();
  ASSERT_TRUE(Core().SaveDay());
  station_.reset();
  const QString list = DataFolder() + "6-3-2013.csv";
  ASSERT_EQ(ListTimes(list), (QStringList{"10:00:00", "10:00:05", "10:00:10"})) << ReadAll(list).toStdString();

  ASSERT_TRUE(QFile::remove(JournalFolder()));
  now_ = At(6, 11, 0, 0);
  Start();
  EXPECT_EQ(Core().Record().Count(), 3) << "the rows of the day list";
  TickAt(At(6, 11, 0, 0));
  Core().Close();
  ASSERT_TRUE(Core().SaveDay());
  EXPECT_EQ(ListTimes(list), (QStringList{"10:00:00", "10:00:05", "10:00:10", "11:00:00"}));
  const QByteArray bytes = ReadAll(list);
  EXPECT_TRUE(bytes.startsWith("\"1\",")) << bytes.toStdString();
  EXPECT_TRUE(bytes.contains("\r\n\"4\",")) << "numbered on";
}

// A day list on the disk that holds rows the station does not have (put
// there from elsewhere) is not replaced, and neither are the pictures; the
// day is told and its journal gets no written mark.
TEST_F(StationCore, ADayListIsNeverReplacedByOneLackingItsRows) {
  WriteSettings(
      "[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\nSmoothing=0\r\nSaveFormat=0\r\n"
      "[FTP]\r\nUploadInterval=-1\r\n");
  now_ = At(6, 10, 0, 0);
  Start();
  for (int s : {0, 5}) TickAt(At(6, 10, 0, s));
  station::ListRows others;
  for (int i = 0; i < 5; ++i)
    others.append({QString::number(i + 1), QString("6-3-2013  8.0%1.00").arg(i), "1001.0", "15.00"});
  const QString list = DataFolder() + "6-3-2013.txt";
  ASSERT_TRUE(station::SaveListToFile(others, list, station::kListFormatText));
  const QByteArray before = ReadAll(list);
  EXPECT_FALSE(Core().SaveDay());
  EXPECT_EQ(ReadAll(list), before);
  EXPECT_FALSE(QFile::exists(DataFolder() + "P_6-3-2013.png"));
  EXPECT_FALSE(station::journal::ReadJournal(station::journal::JournalPath(JournalFolder(), QDate(2013, 3, 6)), {})
                   .filesWritten);

  // "Clear List" writes the emptied list at once: the close after it is the
  // user's list, not a loss.
  Core().ClearList();
  TickAt(At(6, 10, 0, 10));
  EXPECT_TRUE(Core().SaveDay());
  EXPECT_EQ(ListTimes(list), QStringList{"10:00:10"});
}

// ---- the graphs -----------------------------------------------------------------

// Where measurements are missing for more than two and a half intervals the
// saved picture breaks the line: the day's morning and evening with the
// sensor gone in between.
TEST_F(StationCore, TheSavedPictureBreaksTheLineWhereMeasurementsAreMissing) {
  WriteSettings(
      "[General]\r\nMeasurementInterval=6\r\nAveraging=1\r\nSmoothing=0\r\nSaveFormat=-1\r\n"
      "PressureGraphAutoScale=1\r\nPressureGraphWidth=2\r\n[FTP]\r\nUploadInterval=-1\r\n");
  now_ = At(6, 0, 0, 0);
  Start();
  for (int minute = 0; minute <= 6 * 60; minute += 5) {
    SetTruth(minute == 6 * 60 ? 1000.0 : 1000.0 + (minute / 5) % 2, 20.0);
    TickAt(At(6, 0, 0, 0).addSecs(minute * 60));
  }
  for (int minute = 18 * 60; minute < 24 * 60; minute += 5) {
    SetTruth(1020.0 + (minute / 5) % 2, 20.0);
    TickAt(At(6, 0, 0, 0).addSecs(minute * 60));
  }
  QString failed;
  ASSERT_TRUE(Core().SaveGraphs(&failed)) << failed.toStdString();
  const QImage picture(DataFolder() + "P_" + measurement::MakeDayText(Core().Today()) + ".png");
  ASSERT_EQ(picture.size(), QSize(600, 300));
  // The line's red, counted in bands of columns across the picture.
  const auto redIn = [&](double from, double to) {
    int count = 0;
    for (int x = int(from * picture.width()); x < int(to * picture.width()); ++x)
      for (int y = 0; y < picture.height(); ++y) {
        const QColor c = picture.pixelColor(x, y);
        if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++count;
      }
    return count;
  };
  EXPECT_GT(redIn(0.15, 0.25), 50) << "the morning is drawn";
  EXPECT_GT(redIn(0.80, 0.90), 50) << "the evening is drawn";
  EXPECT_EQ(redIn(0.40, 0.60), 0) << "no line across the hours without a measurement";
  picture.save(Home() + "/gap.png");
}

// After the interval went from 10 minutes to 5 seconds, the morning's points
// are still one line in the saved picture: a gap is judged by the interval
// in force when those points were measured, not by the one set now.
TEST_F(StationCore, AChangedIntervalLeavesTheEarlierPointsALine) {
  WriteSettings(
      "[General]\r\nMeasurementInterval=7\r\nAveraging=1\r\nSmoothing=0\r\nSaveFormat=-1\r\n"
      "PressureGraphAutoScale=1\r\nPressureGraphWidth=2\r\n[FTP]\r\nUploadInterval=-1\r\n");
  now_ = At(6, 6, 0, 0);
  Start();
  for (int minute = 0; minute <= 6 * 60; minute += 10) {
    SetTruth(1000.0 + (minute / 10) % 2, 20.0);
    TickAt(At(6, 6, 0, 0).addSecs(minute * 60));
  }
  settings_.Set(&settings::StationSettings::measurementInterval, 0);  // every 5 seconds from now on
  for (int second = 5; second <= 60; second += 5) {
    SetTruth(1000.5, 20.0);
    TickAt(At(6, 12, 0, 0).addSecs(second));
  }
  QString failed;
  ASSERT_TRUE(Core().SaveGraphs(&failed)) << failed.toStdString();
  const QImage picture(DataFolder() + "P_" + measurement::MakeDayText(Core().Today()) + ".png");
  ASSERT_EQ(picture.size(), QSize(600, 300));
  // The columns of the morning that the line's red crosses.
  int inked = 0;
  for (int x = int(0.2 * picture.width()); x < int(0.8 * picture.width()); ++x)
    for (int y = 0; y < picture.height(); ++y) {
      const QColor c = picture.pixelColor(x, y);
      if (c.red() > 180 && c.green() < 90 && c.blue() < 90) {
        ++inked;
        break;
      }
    }
  EXPECT_GT(inked, int(0.6 * picture.width() * 0.9)) << "a line, not lone dots every 15 pixels";
}

}  // namespace
}  // namespace kestrova::testing

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
