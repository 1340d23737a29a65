// The station's web side as the core feeds it: a station on a scripted
// sensor (in-process HID), a clock the test sets, private folders, the web
// server on a loopback port asked over HTTP, and a real SQLite archive file.
// The JSON follows the day record, the journal's restored day, the day
// change, the failed measurements and the uploads; the history answers from
// the archive (a table of ranges and steps); a port in use is a status and
// the station measures on; the exported files go with the FTP upload. And the
// "Web server..." window on the real windows.
#include <gtest/gtest.h>
#include <time.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <map>
#include <memory>

#include "archive/archive_store.h"
#include "archive/sqlite_store.h"
#include "archive/stored_row.h"
#include "barometry/reduction.h"
#include "barometry/texts.h"
#include "barometry/units.h"
#include "publish/ftp/ftp_session.h"
#include "sensor/hid_unit.h"
#include "settings/settings_model.h"
#include "station/core/station.h"
#include "station/core/web_link.h"
#include "tests/platform_services/env_guard.h"
#include "tests/publish_wu/loopback_http_server.h"
#include "tests/station_window/station_fixture.h"
#include "tests/support/fake_hid.h"
#include "tests/support/find_control.h"
#include "tests/support/kept_ftp_session.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/sim_process.h"
#include "tests/web/http_client.h"
#include "tools/sim/sim_model.h"
#include "web/server_status.h"
#include "web/station_feed.h"

namespace kestrova::testing {
namespace {

using measurement::Measurement;
using measurement::Trend;
using settings::SettingKey;

constexpr char kCorePath[] = "/dev/hidraw-web-0";
constexpr char kStationName[] = "web-station";

// The instant as the web writes it: ISO 8601 at the station's local offset,
// "+00:00" rather than "Z".
QString Iso(const QDateTime& t) {
  const QDateTime local = t.toLocalTime();
  const int offset = local.offsetFromUtc();
  return local.toString("yyyy-MM-ddTHH:mm:ss") + (offset < 0 ? '-' : '+') +
         QTime(0, 0).addSecs(std::abs(offset)).toString("HH:mm");
}

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

double Hundredths(double value) { return std::round(value * 100) / 100; }

const char* TrendName(Trend t) { return t == Trend::Up ? "up" : t == Trend::Down ? "down" : "steady"; }

// A metric's value in the Prometheus text; NaN when it has no sample.
double Metric(const std::string& text, const std::string& sample) {
  const size_t at = text.find("\n" + sample + " ");
  if (at == std::string::npos) return std::nan("");
  return std::atof(text.c_str() + at + sample.size() + 2);
}

class StationWeb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(home_.Path().empty());
    env_.Unset("KESTROVA_SIM_DIR");
    // The archive's default place: $XDG_DATA_HOME/kestrova/archive.sqlite.
    env_.Set("XDG_DATA_HOME", QFile::encodeName(Home() + "/share"));
    for (const char* sub : {"/config", "/data", "/journal", "/tmp", "/share", "/site"}) QDir().mkpath(Home() + sub);
    SetTruth(1013.25, 20.0);
    FakeDeviceSpec spec;
    spec.attributes = {sensor::kSensorVendorId, sensor::kSensorProductId, 0x0100};
    spec.serial = "SN-WEB";
    spec.answer = [this](const Report& command) -> std::optional<Report> {
      if (silent_) return std::nullopt;
      return model_->Answer(command, 0.0);
    };
    hid_.Add(kCorePath, std::move(spec));
    language::SetCurrentLanguage(language::kEnglishName.toString());
  }
  void TearDown() override {
    station_.reset();
    language::SetCurrentLanguage(language::kEnglishName.toString());
  }

  QString Home() const { return QString::fromStdString(home_.Path()); }
  QString ArchivePath() const { return Home() + "/share/kestrova/archive.sqlite"; }
  QString SiteFolder() const { return Home() + "/site"; }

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

  void Start() {
    station::CoreSeams seams;
    seams.hid.platform = &hid_;
    seams.clock = [this] { return now_; };
    seams.folders = {Home() + "/config/", Home() + "/data/", Home() + "/journal", Home() + "/tmp/"};
    seams.watchUsb = false;
    seams.ftpSessions = [this] { return std::make_unique<KeptFtpSession>(ftp_, &refuseFtp_); };
    station_ = std::make_unique<station::Station>(settings_, seams);
    QObject::disconnect(&station_->TickTimer(), &QTimer::timeout, nullptr, nullptr);
    station_->Start();
    WaitForTheSensor();
  }

  // The server on a free loopback port, with `change` made to [Web].
  void ServeOnLoopback(const std::function<void(web::WebSettings&)>& change = {}) {
    web::WebSettings s = Web().Settings();
    s.enabled = true;
    s.address = "127.0.0.1";
    {
      // A free port, kept in the settings file as any port would be.
      QTcpServer probe;
      ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
      s.port = probe.serverPort();
    }
    if (change) change(s);
    Web().SetSettings(s);
    ASSERT_EQ(Web().Service().Status().state, web::ServerState::Running)
        << web::ServerStatusText(Web().Service().Status()).toStdString();
    port_ = Web().Service().Server().Port();
  }

  void WaitForTheSensor() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !station_->SensorBusy(); }, 20000));
    QCoreApplication::processEvents();
  }

  void TickAt(const QDateTime& t) {
    now_ = t;
    station_->Timer1Timer();
    WaitForTheSensor();
    QCoreApplication::processEvents();  // the queued day sync
  }

  station::Station& Core() { return *station_; }
  station::WebLink& Web() { return Core().Web(); }

  // Until the feed has taken in all the station told it.
  void Settle() {
    EXPECT_TRUE(QTest::qWaitFor(
        [this] {
          QCoreApplication::processEvents();
          return !Web().FeedBusy();
        },
        10000));
  }

  QJsonObject Json(const std::string& target) {
    Settle();
    const HttpResponse r = Get(port_, target);
    EXPECT_EQ(r.status, 200) << target << ": " << r.body;
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
  }
  std::string Metrics() {
    Settle();
    return Get(port_, "/metrics").body;
  }

  // The day's list as /api/day gives it, against `expected`.
  void ExpectDay(const QJsonObject& day, const QDate& date, const std::vector<Measurement>& expected) {
    EXPECT_EQ(day["date"].toString(), date.toString(Qt::ISODate));
    const QJsonArray list = day["measurements"].toArray();
    ASSERT_EQ(list.size(), qsizetype(expected.size()));
    EXPECT_EQ(day["count"].toInt(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      const QJsonObject m = list[qsizetype(i)].toObject();
      EXPECT_EQ(m["time"].toString(), Iso(expected[i].time));
      EXPECT_DOUBLE_EQ(m["pressure"].toDouble(), Hundredths(expected[i].pressure));
      EXPECT_DOUBLE_EQ(m["temperature"].toDouble(), Hundredths(expected[i].temperature));
      EXPECT_EQ(m["pressureTrend"].toString(), TrendName(expected[i].pressureTrend));
      EXPECT_EQ(m["temperatureTrend"].toString(), TrendName(expected[i].temperatureTrend));
    }
  }
  std::vector<Measurement> RecordRows() {
    std::vector<Measurement> rows;
    for (int i = 0; i < Core().Record().Count(); ++i) rows.push_back(Core().Record().At(i));
    return rows;
  }

  QDateTime now_{QDate(2013, 3, 6), QTime(8, 59, 0)};
  FakeHidPlatform hid_;
  std::unique_ptr<sim::SensorModel> model_;
  bool silent_ = false;
  std::map<QString, QByteArray> ftp_;
  bool refuseFtp_ = false;
  settings::SettingsModel settings_;
  std::unique_ptr<station::Station> station_;
  int port_ = 0;
  TempDir home_;
  EnvGuard env_;
};

// The barometer's judgement reaches /api/current: nothing before three hours
// of measurements, then a fall of 1.5 hPa an hour as a fast fall with its
// forecast and the fall alarm (turned on), in the station's language. The
// pressure chosen (sea level, in inHg) leads, named, with the station
// pressure the day's list keeps beside it, as in /metrics.
TEST_F(StationWeb, TheBarometersTendencyForecastAndAlarmAreServed) {
  WriteSettings(
      "[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\nSmoothing=0\r\nLanguage=Nederlands\r\n"
      "[FTP]\r\nUploadInterval=-1\r\n"
      "[Barometer]\r\nAltitude=300\r\nShow=sealevel\r\nTemperatureSource=fixed\r\nFixedTemperature=12\r\n"
      "FallAlarm=1\r\nPressureUnit=inHg\r\n");
  Start();
  ServeOnLoopback();
  const QDateTime start = At(6, 6, 0, 0);
  const auto tickAtMinute = [&](int minute) {
    SetTruth(1013.0 - 1.5 * minute / 60.0, 18.0);
    TickAt(start.addSecs(60 * minute));
  };
  for (int minute = 0; minute < 170; minute += 10) tickAtMinute(minute);
  QJsonObject current = Json("/api/current");
  EXPECT_FALSE(current.contains("tendency")) << "under three hours";
  EXPECT_FALSE(current.contains("forecast"));
  EXPECT_FALSE(current.contains("alarm"));

  for (int minute = 170; minute <= 200; minute += 10) tickAtMinute(minute);
  current = Json("/api/current");
  const double station = Core().LastMeasured()->pressure;
  const double seaLevel = barometry::SeaLevelPressure(station, 300, 12);
  EXPECT_EQ(current["pressure"].toObject()["kind"].toString(), "sea-level");
  EXPECT_EQ(current["pressure"].toObject()["unit"].toString(), "inHg");
  EXPECT_DOUBLE_EQ(current["pressure"].toObject()["value"].toDouble(), Hundredths(seaLevel / barometry::kHpaPerInHg));
  EXPECT_DOUBLE_EQ(current["stationPressure"].toObject()["value"].toDouble(), Hundredths(station));
  EXPECT_EQ(current["stationPressure"].toObject()["unit"].toString(), "hPa");
  const std::string metrics = Metrics();
  EXPECT_NE(metrics.find("kestrova_pressure_hpa{kind=\"station\"} "), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("kestrova_pressure_hpa{kind=\"sea-level\"} "), std::string::npos) << metrics;
  const QJsonObject tendency = current["tendency"].toObject();
  EXPECT_NEAR(tendency["change3h"].toDouble(), -4.5, 0.2);
  EXPECT_EQ(tendency["code"].toString(), "falling_quickly");
  EXPECT_EQ(tendency["text"].toString(),
            barometry::TendencyText(Core().Barometer().Latest()->tendency, barometry::TextLanguage::Dutch));
  const QJsonObject forecast = current["forecast"].toObject();
  ASSERT_EQ(forecast["code"].toString().size(), 1);
  EXPECT_EQ(forecast["text"].toString(),
            barometry::ForecastText(forecast["code"].toString()[0].toLatin1(), barometry::TextLanguage::Dutch));
  const QJsonObject alarm = current["alarm"].toObject();
  EXPECT_TRUE(alarm["active"].toBool());
  EXPECT_EQ(alarm["code"].toString(), "falling_quickly");
  // The page puts its label in front: the words come without one.
  EXPECT_EQ(alarm["text"].toString(), "Luchtdruk daalt snel");

  // The fall stops and the alarm clears: the page says so at once.
  for (int minute = 210; minute <= 420; minute += 10) {
    SetTruth(1013.0 - 1.5 * 200 / 60.0, 18.0);
    TickAt(start.addSecs(60 * minute));
  }
  current = Json("/api/current");
  EXPECT_FALSE(current.contains("alarm"));
  EXPECT_EQ(current["tendency"].toObject()["code"].toString(), "steady");
}

// A sensor that stops answering, then goes: /api/current and /metrics say it
// is down, the values are stale once they are older than two and a half
// intervals, and every due measurement not taken is counted.
TEST_F(StationWeb, AStoppedSensorIsDownInTheDocuments) {
  WriteSettings("[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\nSmoothing=0\r\n[FTP]\r\nUploadInterval=-1\r\n");
  Start();
  ServeOnLoopback();
  TickAt(At(6, 9, 0, 0));
  QJsonObject sensor = Json("/api/current")["sensor"].toObject();
  EXPECT_TRUE(sensor["up"].toBool());
  EXPECT_EQ(sensor["state"].toString(), "measuring");
  EXPECT_NE(Metrics().find("kestrova_sensor_up 1\n"), std::string::npos);

  silent_ = true;
  TickAt(At(6, 9, 0, 5));
  sensor = Json("/api/current")["sensor"].toObject();
  EXPECT_FALSE(sensor["up"].toBool());
  EXPECT_EQ(sensor["state"].toString(), "not-answering");
  EXPECT_EQ(sensor["measurementsFailed"].toInt(), 1);

  // Gone: the tick stops, the due measurements are still counted.
  Core().UsbRemoval(sensor::kSensorVendorId, sensor::kSensorProductId);
  now_ = At(6, 9, 1, 0);
  Core().Freshness().Check();
  sensor = Json("/api/current")["sensor"].toObject();
  EXPECT_EQ(sensor["state"].toString(), "not-found");
  EXPECT_TRUE(sensor["stale"].toBool());
  EXPECT_EQ(sensor["measurementsFailed"].toInt(), 1 + 11);
  const std::string metrics = Metrics();
  EXPECT_NE(metrics.find("kestrova_sensor_up 0\n"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("kestrova_measurements_failed_total 12\n"), std::string::npos) << metrics;
}

// /api/current, /api/day and /metrics follow the station: its measurements
// of this run, a failed one, the day restored from the journal after a
// restart, and the new day after midnight.
TEST_F(StationWeb, TheJsonFollowsTheStationsDay) {
  WriteSettings(
      "[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\nSmoothing=0\r\nLanguage=Nederlands\r\n"
      "[FTP]\r\nUploadInterval=-1\r\n");
  Start();
  ServeOnLoopback();
  EXPECT_TRUE(Json("/api/current")["time"].isNull()) << "nothing measured yet";

  const struct {
    double hpa, celsius;
  } truths[] = {{1008.44, 17.25}, {1009.13, 16.5}, {1009.13, 16.5}, {1003.7, 18.04}};
  int second = 0;
  for (const auto& truth : truths) {
    SetTruth(truth.hpa, truth.celsius);
    TickAt(At(6, 9, 0, second));
    second += 5;
    SCOPED_TRACE(second);
    const Measurement& last = *Core().LastMeasured();
    const QJsonObject current = Json("/api/current");
    EXPECT_EQ(current["time"].toString(), Iso(last.time));
    EXPECT_DOUBLE_EQ(current["pressure"]["value"].toDouble(), Hundredths(last.pressure));
    EXPECT_EQ(current["pressure"]["trend"].toString(), TrendName(last.pressureTrend));
    EXPECT_DOUBLE_EQ(current["temperature"]["value"].toDouble(), Hundredths(last.temperature));
    EXPECT_EQ(current["language"].toString(), "nl");
    EXPECT_EQ(current["measurementInterval"].toInt(), 5);
    ExpectDay(Json("/api/day"), QDate(2013, 3, 6), RecordRows());
  }
  EXPECT_EQ(Core().Record().Count(), 4);

  // The sensor stops answering: a failed measurement, counted.
  silent_ = true;
  TickAt(At(6, 9, 0, 20));
  silent_ = false;
  EXPECT_EQ(Core().Record().Count(), 4);
  std::string metrics = Metrics();
  EXPECT_EQ(Metric(metrics, "kestrova_measurements_total"), 4) << metrics;
  EXPECT_EQ(Metric(metrics, "kestrova_measurements_failed_total"), 1) << metrics;
  EXPECT_DOUBLE_EQ(Metric(metrics, "kestrova_pressure_hpa{kind=\"station\"}"), Hundredths(1003.7));

  // The interval and the language as the settings change.
  settings_.Set(&settings::StationSettings::measurementInterval, 4);
  settings_.Set(&settings::StationSettings::language, QString("English"));
  EXPECT_EQ(Json("/api/current")["measurementInterval"].toInt(), 60);
  EXPECT_EQ(Json("/api/current")["language"].toString(), "en");

  // A restart later that day: the day comes back from the journal; the
  // server comes back with the settings file.
  const std::vector<Measurement> morning = RecordRows();
  Core().Close();
  ASSERT_TRUE(Core().SaveSettings());
  station_.reset();
  now_ = At(6, 11, 0, 0);
  Start();
  port_ = Web().Service().Server().Port();
  ASSERT_EQ(Web().Service().Status().state, web::ServerState::Running) << "[Web] was written with the settings";
  QCoreApplication::processEvents();
  ExpectDay(Json("/api/day"), QDate(2013, 3, 6), morning);
  EXPECT_TRUE(Json("/api/current")["time"].isNull()) << "a restored day is not this run's measurement";
  metrics = Metrics();
  EXPECT_EQ(Metric(metrics, "kestrova_measurements_total"), 0) << metrics;

  // Midnight: the new day's list starts with its first measurement.
  settings_.Set(&settings::StationSettings::measurementInterval, 0);
  TickAt(At(7, 0, 0, 0));
  ASSERT_EQ(Core().Record().Count(), 1);
  ExpectDay(Json("/api/day"), QDate(2013, 3, 7), RecordRows());
  ExpectDay(Json("/data/day.json"), QDate(2013, 3, 7), RecordRows());
}

// The history from a real SQLite archive, through the station's own readers:
// /api/series for a table of ranges and steps (from the hour and day
// summaries and from the rows), /api/stats, a past day and the row count,
// each against the rows written. Around the clocks going forward (Europe/
// Amsterdam, 31 March 2013 02:00 -> 03:00).
TEST_F(StationWeb, TheHistoryAnswersFromTheArchive) {
  // Every 10 minutes from 28 March to 2 April; another station beside it.
  std::vector<Measurement> rows;
  std::vector<archive::StationRow> written;
  const QDateTime first(QDate(2013, 3, 28), QTime(0, 0));
  const QDateTime end(QDate(2013, 4, 2), QTime(0, 0));
  for (QDateTime t = first; t < end; t = t.addSecs(600)) {
    const qint64 k = first.secsTo(t) / 600;
    Measurement m;
    m.time = t;
    m.pressure = 1000 + double((k * 37) % 200) / 10 + 0.004;
    m.temperature = -5 + double((k * 53) % 300) / 10;
    m.averagingCount = 4;
    rows.push_back(m);
    written.push_back({kStationName, *archive::ToStoredRow(m)});
    Measurement other = m;
    other.pressure = 900;
    written.push_back({"another-station", *archive::ToStoredRow(other)});
  }
  {
    auto store = archive::OpenSqliteStore(ArchivePath(), archive::StoreRole::Writer);
    ASSERT_TRUE(store->Open()) << store->Error().detail.toStdString();
    ASSERT_TRUE(store->Write(written)) << store->Error().detail.toStdString();
  }
  WriteSettings(
      QByteArray("[General]\r\nMeasurementInterval=-1\r\nAveraging=1\r\n[FTP]\r\nUploadInterval=-1\r\n[Archive]\r\n"
                 "StationName=") +
      kStationName + "\r\n");
  now_ = QDateTime(QDate(2013, 4, 2), QTime(12, 0));
  Start();
  ServeOnLoopback();
  // One measurement ends the page's week, month and year there.
  settings_.Set(&settings::StationSettings::measurementInterval, 0);
  TickAt(now_);

  const struct Case {
    const char* name;
    const char* from;
    const char* to;
    const char* step;
    qint64 stepSeconds;
    bool localDays;  // one bucket per local date (a step of whole days over whole days)
  } cases[] = {
      {"hours on the hour (hour summaries)", "2013-03-29T00:00", "2013-03-29T06:00", "1h", 3600, false},
      {"three hours over a day", "2013-03-29", "2013-03-30", "3h", 10800, false},
      {"days over whole days (day summaries), one of 23 hours", "2013-03-28", "2013-04-02", "1d", 86400, true},
      {"two days, a short last one", "2013-03-28", "2013-04-02", "2d", 172800, true},
      {"hours across the clock change", "2013-03-31T00:00", "2013-03-31T06:00", "3600", 3600, false},
      {"quarters from the rows", "2013-03-30T10:00", "2013-03-30T12:00", "15m", 900, false},
      {"hours off the hour, from the rows", "2013-03-30T10:05", "2013-03-30T13:05", "1h", 3600, false},
      {"a range given in UTC", "2013-03-30T00:00Z", "2013-03-30T12:00Z", "6h", 21600, false},
      {"an odd step that does not divide the range", "2013-03-29T10:00", "2013-03-29T11:00", "7m", 420, false},
      {"a range without rows", "2014-01-01", "2014-01-02", "1h", 3600, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QJsonObject series = Json(std::string("/api/series?from=") + c.from + "&to=" + c.to + "&step=" + c.step);
    const QDateTime from = QDateTime::fromString(series["from"].toString(), Qt::ISODate);
    const QDateTime to = QDateTime::fromString(series["to"].toString(), Qt::ISODate);
    ASSERT_TRUE(from.isValid() && to.isValid());
    // The buckets counted again from the rows.
    struct Expected {
      QDateTime start;
      int count = 0;
      double pMin = 1e9, pMax = -1e9, pSum = 0, tMin = 1e9, tMax = -1e9, tSum = 0;
    };
    std::map<qint64, Expected> expected;
    const QDate firstDate = from.toLocalTime().date();
    for (const Measurement& m : rows) {
      if (m.time < from || m.time >= to) continue;
      qint64 k;
      QDateTime start;
      if (c.localDays) {
        const qint64 days = c.stepSeconds / 86400;
        k = firstDate.daysTo(m.time.date()) / days;
        start = firstDate.addDays(k * days).startOfDay();
      } else {
        k = from.secsTo(m.time) / c.stepSeconds;
        start = from.addSecs(k * c.stepSeconds);
      }
      Expected& e = expected[k];
      e.start = start;
      ++e.count;
      e.pMin = std::min(e.pMin, m.pressure);
      e.pMax = std::max(e.pMax, m.pressure);
      e.pSum += m.pressure;
      e.tMin = std::min(e.tMin, m.temperature);
      e.tMax = std::max(e.tMax, m.temperature);
      e.tSum += m.temperature;
    }
    const QJsonArray buckets = series["buckets"].toArray();
    ASSERT_EQ(buckets.size(), qsizetype(expected.size()));
    EXPECT_EQ(series["count"].toInt(), int(expected.size()));
    EXPECT_EQ(series["step"].toInteger(), c.stepSeconds);
    qsizetype i = 0;
    for (const auto& [k, e] : expected) {
      SCOPED_TRACE(k);
      const QJsonObject b = buckets[i++].toObject();
      EXPECT_EQ(b["start"].toString(), Iso(e.start));
      EXPECT_EQ(b["count"].toInt(), e.count);
      EXPECT_DOUBLE_EQ(b["pressure"]["min"].toDouble(), Hundredths(e.pMin));
      EXPECT_DOUBLE_EQ(b["pressure"]["max"].toDouble(), Hundredths(e.pMax));
      EXPECT_NEAR(b["pressure"]["mean"].toDouble(), e.pSum / e.count, 0.0051);
      EXPECT_DOUBLE_EQ(b["temperature"]["min"].toDouble(), Hundredths(e.tMin));
      EXPECT_DOUBLE_EQ(b["temperature"]["max"].toDouble(), Hundredths(e.tMax));
      EXPECT_NEAR(b["temperature"]["mean"].toDouble(), e.tSum / e.count, 0.0051);
    }
  }

  // Statistics: counts, first and last, the extremes where first reached.
  for (const auto& [from, to] : {std::pair{"2013-03-29", "2013-03-30"}, std::pair{"2013-03-30T10:05", "2013-04-01"},
                                 std::pair{"2014-01-01", "2014-01-02"}}) {
    SCOPED_TRACE(from);
    const QJsonObject stats = Json(std::string("/api/stats?from=") + from + "&to=" + to);
    const QDateTime a = QDateTime::fromString(stats["from"].toString(), Qt::ISODate);
    const QDateTime b = QDateTime::fromString(stats["to"].toString(), Qt::ISODate);
    std::vector<const Measurement*> in;
    for (const Measurement& m : rows)
      if (m.time >= a && m.time < b) in.push_back(&m);
    EXPECT_EQ(stats["count"].toInt(), int(in.size()));
    if (in.empty()) {
      EXPECT_TRUE(stats["first"].isNull());
      EXPECT_TRUE(stats["pressure"].isNull());
      continue;
    }
    const Measurement* pMin = in.front();
    const Measurement* tMax = in.front();
    for (const Measurement* m : in) {
      if (m->pressure < pMin->pressure) pMin = m;
      if (m->temperature > tMax->temperature) tMax = m;
    }
    EXPECT_EQ(stats["first"].toString(), Iso(in.front()->time));
    EXPECT_EQ(stats["last"].toString(), Iso(in.back()->time));
    EXPECT_DOUBLE_EQ(stats["pressure"]["min"].toDouble(), Hundredths(pMin->pressure));
    EXPECT_EQ(stats["pressure"]["minTime"].toString(), Iso(pMin->time));
    EXPECT_DOUBLE_EQ(stats["temperature"]["max"].toDouble(), Hundredths(tMax->temperature));
    EXPECT_EQ(stats["temperature"]["maxTime"].toString(), Iso(tMax->time));
  }

  // A past day: its rows, the trends worked out again between them.
  std::vector<Measurement> day;
  for (const Measurement& m : rows) {
    if (m.time.date() != QDate(2013, 3, 31)) continue;
    Measurement d = m;
    if (!day.empty()) {
      auto trend = [](double before, double now) {
        const long a = std::lround(before * 10), b = std::lround(now * 10);
        return b > a ? Trend::Up : b < a ? Trend::Down : Trend::Right;
      };
      d.pressureTrend = trend(day.back().pressure, d.pressure);
      d.temperatureTrend = trend(day.back().temperature, d.temperature);
    }
    day.push_back(d);
  }
  ASSERT_EQ(day.size(), 23u * 6) << "the day the clocks go forward";
  ExpectDay(Json("/api/day?date=2013-03-31"), QDate(2013, 3, 31), day);

  // The rows of this station only.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !std::isnan(Metric(Metrics(), "kestrova_archive_rows")); }, 10000));
  EXPECT_EQ(Metric(Metrics(), "kestrova_archive_rows"), double(rows.size()));
  // The week, month and year documents of the page come from the archive.
  const QJsonObject week = Json("/data/week.json");
  EXPECT_GT(week["count"].toInt(), 0);
}

// A port another program listens on: the status says so and the station
// measures on; the same settings again, once the port is free, start the
// server.
TEST_F(StationWeb, APortInUseIsAStatusAndMeasuringGoesOn) {
  QTcpServer other;
  ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
  const int taken = other.serverPort();
  WriteSettings("[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\n[FTP]\r\nUploadInterval=-1\r\n");
  Start();
  std::vector<web::ServerStatus> told;
  QObject::connect(&Web().Service(), &web::WebService::statusChanged,
                   [&](const web::ServerStatus& s) { told.push_back(s); });
  web::WebSettings s = Web().Settings();
  s.enabled = true;
  s.port = taken;
  Web().SetSettings(s);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told.back().state, web::ServerState::PortInUse);
  EXPECT_EQ(web::ServerStatusText(told.back()),
            QString("127.0.0.1:%1 is already in use by another program; the web server is off").arg(taken));

  for (int second : {0, 5, 10}) TickAt(At(6, 9, 0, second));
  EXPECT_EQ(Core().Record().Count(), 3) << "the station measures on";
  Settle();
  EXPECT_EQ(Web().Feed()->State()->snapshot.measurementsTaken, 3u);

  other.close();
  Web().SetSettings(s);
  ASSERT_EQ(Web().Service().Status().state, web::ServerState::Running);
  port_ = taken;
  EXPECT_EQ(Json("/api/day")["count"].toInt(), 3);
}

// With FtpUpload set, the exported files that changed go with the FTP run
// after the pictures, each through its ".part" name; a refused run hands
// them back for the next; without the setting only the pictures go. The
// uploads are counted per service.
TEST_F(StationWeb, TheExportedFilesGoWithTheFtpUpload) {
  LoopbackHttpServer wunderground;
  ASSERT_TRUE(wunderground.Start(200, "success\n")) << "python3 http.server did not start";
  env_.Set(publish::kWundergroundAddressVariable, wunderground.Address());
  env_.Set("no_proxy", "*");
  // FTP every 10 s, a report every 5 minutes; the test measures at the
  // seconds between the runs (a run takes the files of the exports done
  // before it, so each run follows a finished export).
  WriteSettings(
      "[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\nSmoothing=0\r\n"
      "[FTP]\r\nHost=ftp.example\r\nUser=u\r\nPassword=\r\nUploadInterval=0\r\nUploadPictures=15\r\n"
      "[Wunderground]\r\nStationID=ISTATION1\r\nPassword=\r\nUploadInterval=1\r\n");
  Start();
  settings_.Set(&settings::StationSettings::ftpPassword, QStringLiteral("secret"));
  settings_.Set(&settings::StationSettings::wuPassword, QStringLiteral("secret"));
  int exports = 0, runs = 0;
  QObject::connect(&Web().Service(), &web::WebService::exportStatusChanged, [&](const web::ExportStatus& status) {
    if (status.state == web::ExportState::Written) ++exports;
  });
  QObject::connect(&Core().Ftp(), &publish::FtpUploads::finished, [&] { ++runs; });
  ServeOnLoopback([this](web::WebSettings& s) {
    s.exportFolder = SiteFolder();
    s.ftpUpload = true;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return exports > 0; }, 10000)) << "the folder was not written";
  auto measureAt = [&](const QDateTime& t) {
    settings_.Set(&settings::StationSettings::measurementInterval, 0);
    const int before = exports;
    TickAt(t);
    ASSERT_TRUE(QTest::qWaitFor([&] { return exports > before; }, 10000)) << "not exported";
  };
  auto uploadAt = [&](const QDateTime& t) {
    settings_.Set(&settings::StationSettings::measurementInterval, -1);
    const int before = runs;
    TickAt(t);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > before; }, 20000)) << "the FTP run did not end";
  };
  auto sentNames = [this] {
    std::vector<QString> names;
    for (const auto& [name, bytes] : ftp_) names.push_back(name);
    return names;
  };

  // The first run after the folder was set takes the whole site.
  measureAt(At(6, 9, 4, 55));
  uploadAt(At(6, 9, 5, 0));
  for (const char* name : {"Pressure.png", "Barometer.png", "index.html", "page.js", "page.css", "dygraph.min.js",
                           "dygraph.min.css", "icon.svg", "data/texts.json", "data/current.json", "data/day.json"})
    EXPECT_TRUE(ftp_.count(name)) << name;
  for (const QString& name : sentNames()) EXPECT_FALSE(name.endsWith(".part")) << name.toStdString();
  EXPECT_EQ(ftp_["index.html"], FileBytes(SiteFolder() + "/index.html"));

  // Then only what changed since: the measurement's documents.
  measureAt(At(6, 9, 5, 5));
  ftp_.clear();
  uploadAt(At(6, 9, 5, 10));
  EXPECT_TRUE(ftp_.count("Pressure.png"));
  EXPECT_TRUE(ftp_.count("data/current.json"));
  EXPECT_EQ(ftp_["data/day.json"], FileBytes(SiteFolder() + "/data/day.json"));
  EXPECT_TRUE(ftp_["data/day.json"].contains("09:05:05"));
  EXPECT_FALSE(ftp_.count("index.html")) << "unchanged";
  EXPECT_FALSE(ftp_.count("page.js")) << "unchanged";

  // A refused login: the files come back for the next run.
  measureAt(At(6, 9, 5, 15));
  refuseFtp_ = true;
  ftp_.clear();
  uploadAt(At(6, 9, 5, 20));
  EXPECT_TRUE(ftp_.empty());
  refuseFtp_ = false;
  uploadAt(At(6, 9, 5, 30));
  EXPECT_TRUE(ftp_["data/day.json"].contains("09:05:15")) << "handed back by the refused run";

  // Without the setting: the pictures only, as ever.
  web::WebSettings s = Web().Settings();
  s.ftpUpload = false;
  Web().SetSettings(s);
  measureAt(At(6, 9, 5, 35));
  ftp_.clear();
  uploadAt(At(6, 9, 5, 40));
  EXPECT_EQ(sentNames(), (std::vector<QString>{"Barometer.png", "Pressure.png", "Temperature.png", "Thermometer.png"}));

  // Counted per service: four FTP runs done, one refused; the report of
  // 9:05:00 taken.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !Core().Wunderground().Running(); }, 20000));
  QCoreApplication::processEvents();
  const std::string metrics = Metrics();
  EXPECT_EQ(Metric(metrics, "kestrova_uploads_total{service=\"ftp\"}"), 4) << metrics;
  EXPECT_EQ(Metric(metrics, "kestrova_uploads_failed_total{service=\"ftp\"}"), 1) << metrics;
  EXPECT_EQ(Metric(metrics, "kestrova_uploads_total{service=\"wunderground\"}"), 1) << metrics;
  EXPECT_EQ(Metric(metrics, "kestrova_uploads_failed_total{service=\"wunderground\"}"), 0) << metrics;
}

// MQTT: a measurement due for publishing counts as sent while the broker is
// connected, and as failed while it is away.
TEST_F(StationWeb, MqttCountsFollowTheBroker) {
  MosquittoBroker broker;
  WriteSettings("[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\n[FTP]\r\nUploadInterval=-1\r\n");
  Start();
  ServeOnLoopback();
  publish::MqttSettings mqtt = Core().MqttSettings();
  mqtt.enabled = true;
  mqtt.host = "127.0.0.1";
  mqtt.port = broker.Port();
  mqtt.discovery = false;
  Core().SetMqttSettings(mqtt);
  ASSERT_TRUE(QTest::qWaitFor([this] { return Core().Mqtt().IsConnected(); }, 10000));
  TickAt(At(6, 9, 0, 0));
  TickAt(At(6, 9, 0, 5));
  broker.Stop();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !Core().Mqtt().IsConnected(); }, 10000));
  TickAt(At(6, 9, 0, 10));
  const std::string metrics = Metrics();
  EXPECT_EQ(Metric(metrics, "kestrova_uploads_total{service=\"mqtt\"}"), 2) << metrics;
  EXPECT_EQ(Metric(metrics, "kestrova_uploads_failed_total{service=\"mqtt\"}"), 1) << metrics;
}

// The "Web server..." window on the real windows: in the station's
// language, a view of [Web]; what it hands back is kept and served, and a
// port in use shows as its status while the station measures on.
class WebWindowOnTheStation : public StationWindowTest {};

TEST_F(WebWindowOnTheStation, SetsUpTheServerAndShowsItsStatus) {
  QTcpServer other;
  ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
  const int taken = other.serverPort();
  AddSensor();
  WriteSettings(QuickSettings("Language=Nederlands\r\n"));
  Start();
  QAction* item = FindControl<QAction>(Form1(), "Webserver1");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), "Webserver...");

  web::WebWindow& window = windows_->webWindow;
  QString shownPort, shownStatus, title;
  auto whileOpen = [&](const std::function<void()>& edit) {
    QTimer::singleShot(0, [&, edit] {
      title = window.windowTitle();
      shownPort = FindControl<QLineEdit>(window, "EditPort")->text();
      shownStatus = FindControl<QLabel>(window, "ServerPanel")->text();
      if (edit) edit();
      window.accept();
      // Settings it refuses keep it open: that must not hang the test.
      QTimer::singleShot(5000, &window, [&] {
        if (!window.isVisible()) return;
        ADD_FAILURE() << "the window stayed open";
        window.hide();
      });
    });
    item->trigger();
  };
  whileOpen([&] {
    FindControl<QCheckBox>(window, "CheckBox1")->setChecked(true);
    FindControl<QLineEdit>(window, "EditPort")->setText(QString::number(taken));
  });
  EXPECT_EQ(title, "Webserver");
  EXPECT_EQ(shownPort, "8080");
  EXPECT_EQ(shownStatus, "De webserver staat uit");
  const auto& kept = windows_->settings.Section(web::kWebSection);
  EXPECT_TRUE(kept.enabled);
  EXPECT_EQ(kept.port, taken);
  EXPECT_EQ(Core().Web().Service().Status().state, web::ServerState::PortInUse);

  TickAt(At(6, 9, 0, 0));
  TickAt(At(6, 9, 0, 5));
  EXPECT_EQ(DataRows(), 2) << "the station measures on";

  whileOpen({});
  EXPECT_EQ(shownStatus,
            QString("127.0.0.1:%1 is al in gebruik door een ander programma; de webserver staat uit").arg(taken));

  // A free port: served.
  other.close();
  whileOpen({});
  ASSERT_EQ(Core().Web().Service().Status().state, web::ServerState::Running);
  ASSERT_TRUE(QTest::qWaitFor([this] { return !Core().Web().FeedBusy(); }, 10000));
  const HttpResponse day = Get(taken, "/api/day");
  EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(day.body))["count"].toInt(), 2);

  // Kept in the settings file, without the FTP key nobody set.
  ASSERT_TRUE(Form1().FormCloseQuery());
  const QByteArray ini = ReadAll(SettingsFile());
  EXPECT_TRUE(ini.contains(
      QString("[Web]\r\nEnabled=1\r\nAddress=127.0.0.1\r\nPort=%1\r\nExportFolder=\r\n").arg(taken).toUtf8()))
      << ini.toStdString();
  EXPECT_FALSE(ini.contains("FtpUpload"));
}

}  // namespace
}  // namespace kestrova::testing

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The archive's table crosses the night the clocks go forward here.
  qputenv("TZ", "Europe/Amsterdam");
  tzset();
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
