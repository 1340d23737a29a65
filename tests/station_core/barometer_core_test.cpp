// The barometer inside the station's core, driven as the core is driven
// without a window: the simulated sensor's model on the in-process HID
// platform, its true pressure set along a ramp before each tick, a clock the
// test sets. What comes out is what the main window, the tray, MQTT and
// Weather Underground read.
#include <gtest/gtest.h>
#include <mosquitto.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>

#include "barometry/reduction.h"
#include "barometry/units.h"
#include "publish/wunderground/wunderground.h"
#include "sensor/hid_unit.h"
#include "settings/settings_model.h"
#include "station/core/station.h"
#include "tests/platform_services/env_guard.h"
#include "tests/publish_wu/loopback_http_server.h"
#include "tests/support/fake_hid.h"
#include "tests/support/ticks.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/mqtt_subscriber.h"
#include "tests/support/notification_daemon.h"
#include "tests/support/sim_process.h"
#include "tools/sim/sim_model.h"

namespace kestrova::testing {
namespace {

using barometry::AlarmEvent;
using barometry::AlarmKind;

constexpr char kSensorPath[] = "/dev/hidraw-baro-0";
const QDateTime kStart(QDate(2013, 3, 6), QTime(6, 0, 0));
constexpr double kBase = 1012;

// A pressure course: hPa above kBase after `hours`.
using Course = std::function<double(double hours)>;

class BarometerCore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(home_.Path().empty());
    env_.Unset("KESTROVA_SIM_DIR");
    for (const char* sub : {"/config", "/data", "/journal", "/tmp"}) QDir().mkpath(Home() + sub);
    SetTruth(kBase);
    FakeDeviceSpec spec;
    spec.attributes = {sensor::kSensorVendorId, sensor::kSensorProductId, 0x0100};
    spec.serial = "SN-BARO";
    spec.answer = [this](const Report& command) -> std::optional<Report> { return model_->Answer(command, 0.0); };
    hid_.Add(kSensorPath, std::move(spec));
  }

  QString Home() const { return QString::fromStdString(home_.Path()); }

  // Every 5 minutes, one reading, no smoothing; then `more`.
  void WriteSettings(const QByteArray& more = {}) {
    QFile file(Home() + "/config/Kestrova.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\r\nMeasurementInterval=6\r\nAveraging=1\r\nSmoothing=0\r\n[FTP]\r\nUploadInterval=-1\r\n" +
               more);
  }

  void SetTruth(double hpa) {
    sim::ModelConfig config;
    config.values = {18.0, hpa};
    model_ = std::make_unique<sim::SensorModel>(config);
  }

  void Start() {
    station::CoreSeams seams;
    seams.hid.platform = &hid_;
    seams.clock = [this] { return now_; };
    seams.folders = {Home() + "/config/", Home() + "/data/", Home() + "/journal", Home() + "/tmp/"};
    seams.watchUsb = false;
    seams.ticks = &ticks_;
    station_ = std::make_unique<station::Station>(settings_, seams);
    station_->Barometer().SetLog([this](const QString& line) { log_.append(line); });
    station_->Start();
    WaitForTheSensor();
  }

  void Restart() {
    station_->Close();
    ASSERT_TRUE(station_->SaveSettings());
    station_.reset();
    Start();
  }

  void WaitForTheSensor() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !station_->SensorBusy(); }, 20000));
    QCoreApplication::processEvents();
  }

  // Measures every 5 minutes from `fromHours` to `toHours` after kStart,
  // the true pressure following `course`.
  void Measure(double fromHours, double toHours, const Course& course) {
    // The measuring moments: every fifth minute.
    const int first = (int(std::ceil(fromHours * 60 - 1e-9)) + 4) / 5 * 5;
    for (int minute = first; minute <= int(std::lround(toHours * 60)); minute += 5) {
      SetTruth(kBase + course(minute / 60.0));
      now_ = kStart.addSecs(minute * 60);
      ticks_.Fire();
      WaitForTheSensor();
    }
  }

  station::BarometerLink& Baro() { return station_->Barometer(); }
  const barometry::BarometerReading& Latest() { return *Baro().Latest(); }

  QDateTime now_ = kStart;
  FakeHidPlatform hid_;
  std::unique_ptr<sim::SensorModel> model_;
  settings::SettingsModel settings_;
  ManualTicks ticks_;  // outlives the station
  std::unique_ptr<station::Station> station_;
  QStringList log_;
  TempDir home_;
  EnvGuard env_;
};

// Publishes one retained message as a hub does, and waits until the broker has it.
bool PublishRetained(int port, const char* topic, const QByteArray& payload) {
  mosquitto_lib_init();
  mosquitto* m = mosquitto_new(nullptr, true, nullptr);
  bool published = false;
  mosquitto_user_data_set(m, &published);
  mosquitto_publish_callback_set(m, [](mosquitto*, void* done, int) { *static_cast<bool*>(done) = true; });
  if (mosquitto_connect(m, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS &&
      mosquitto_publish(m, nullptr, topic, int(payload.size()), payload.constData(), 1, true) == MOSQ_ERR_SUCCESS) {
    for (int i = 0; i < 100 && !published; ++i) mosquitto_loop(m, 50, 1);
  }
  mosquitto_disconnect(m);
  mosquitto_destroy(m);
  return published;
}

// A course that changes at `first` hPa per hour until the turn, 2 hours in,
// and at `then` after it: the second half of the 3-hour window ending at 3.5
// hours starts at the turn.
Course Ramp(double first, double then) {
  return [=](double h) { return h <= 2 ? first * h : first * 2 + then * (h - 2); };
}

// Each WMO pressure tendency characteristic once, from a ramp through the
// core; before 3 hours the core says it does not know, and the window's
// words say so.
TEST_F(BarometerCore, EachTendencyCodeFromARampThroughTheCore) {
  const struct {
    int code;
    double first, then;
  } ramps[] = {{0, 2, -1}, {1, 2, 0},  {2, 1.5, 1.5},   {3, -1, 2}, {4, 0, 0},
               {5, -2, 1}, {6, -2, 0}, {7, -1.5, -1.5}, {8, 1, -2}};
  // A height: a forecast comes with the tendency.
  WriteSettings("[Barometer]\r\nAltitude=100\r\n");
  for (const auto& r : ramps) {
    SCOPED_TRACE(r.code);
    Start();
    Measure(0, 2.9, Ramp(r.first, r.then));
    EXPECT_FALSE(Latest().tendency.known);
    EXPECT_FALSE(Latest().forecast.has_value());
    EXPECT_TRUE(Baro().TendencyText(barometry::TextLanguage::English, ".").contains("Not enough data"));
    EXPECT_TRUE(Baro().TendencyText(barometry::TextLanguage::Dutch, ".").contains("Nog te weinig metingen"));
    Measure(2.95, 3.5, Ramp(r.first, r.then));
    ASSERT_TRUE(Latest().tendency.known);
    EXPECT_EQ(Latest().tendency.characteristic, r.code);
    EXPECT_TRUE(Latest().forecast.has_value());
    EXPECT_TRUE(
        Baro().TendencyText(barometry::TextLanguage::English, ".").contains(QStringLiteral("(WMO %1: ").arg(r.code)));
    station_->Close();
    station_.reset();
    // The next ramp starts on a day of its own.
    for (const QString& f : QDir(Home() + "/journal").entryList(QDir::Files)) QFile::remove(Home() + "/journal/" + f);
  }
}

// A restart in the middle of a fall: the day's measurements come back from
// the journal and the tendency is known at the first new measurement.
TEST_F(BarometerCore, TheTendencyIsKnownAgainRightAfterARestart) {
  WriteSettings("[Barometer]\r\nFallAlarm=1\r\n");
  Start();
  Measure(0, 3.25, Ramp(-2, -2));
  ASSERT_TRUE(Latest().tendency.known);
  const double before = Latest().tendency.changeHpa;
  const QStringList active = Baro().ActiveAlarms();
  const qsizetype told = log_.size();
  ASSERT_FALSE(active.isEmpty()) << "a fall of 6 hPa in 3 hours";
  Restart();
  EXPECT_FALSE(Baro().Latest().has_value()) << "nothing of this run yet";
  Measure(3.33, 3.33, Ramp(-2, -2));
  ASSERT_TRUE(Latest().tendency.known);
  EXPECT_NEAR(Latest().tendency.changeHpa, before, 0.3);
  EXPECT_EQ(Latest().tendency.characteristic, 7);
  // The fall's alarm was raised before the restart and is active after it:
  // not raised again.
  EXPECT_EQ(log_.size(), told) << log_.join('\n').toStdString();
  EXPECT_EQ(Baro().ActiveAlarms(), active);
}

// Weather Underground's baromin: exactly today's value at altitude 0; the
// sea-level pressure with an altitude; the altimeter setting while the
// outside temperature's source has nothing yet.
TEST_F(BarometerCore, WeatherUndergroundSendsTheSeaLevelPressure) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start(200, "success\n")) << "python3 http.server did not start";
  env_.Set(publish::kWundergroundAddressVariable, server.Address());
  env_.Set("no_proxy", "*");
  const struct {
    const char* name;
    QByteArray section;
    std::function<double(double station)> expected;  // hPa; null: today's value
  } cases[] = {
      {"no section: today's value", "", nullptr},
      {"altitude 0 with every other choice: today's value",
       "[Barometer]\r\nAltitude=0\r\nShow=sealevel\r\nPressureUnit=inHg\r\nTemperatureUnit=F\r\n", nullptr},
      {"an altitude: the sea-level pressure with the standard atmosphere's temperature",
       "[Barometer]\r\nAltitude=304.8\r\n",
       [](double p) { return barometry::SeaLevelPressure(p, 304.8, barometry::StandardTemperatureC(304.8)); }},
      {"a fixed outside temperature",
       "[Barometer]\r\nAltitude=304.8\r\nTemperatureSource=fixed\r\nFixedTemperature=-5\r\n",
       [](double p) { return barometry::SeaLevelPressure(p, 304.8, -5); }},
      {"an MQTT topic without a message yet: the altimeter setting",
       "[Barometer]\r\nAltitude=304.8\r\nTemperatureSource=mqtt\r\nOutdoorTopic=home/outside\r\n",
       [](double p) { return barometry::AltimeterSetting(p, 304.8); }},
  };
  int restarts = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSettings("[Wunderground]\r\nStationID=ISTATION1\r\nPassword=pw\r\nUploadInterval=1\r\n" + c.section);
    Start();
    SetTruth(978.4);
    // Measuring and reporting due; each run five minutes after the one
    // before (a second already measured is not measured again).
    now_ = kStart.addSecs(3 * 3600 + 5 * 60 + 300 * restarts++);
    ticks_.Fire();
    WaitForTheSensor();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !station_->Wunderground().Running(); }, 20000));
    const QByteArray path = server.NextRequest().path;
    const double station = station_->LastMeasured()->pressure;
    const QString expected =
        c.expected ? publish::HpaToInchesText(c.expected(station)) : publish::WeatherValuesOf(station, 18).baromin;
    EXPECT_TRUE(path.contains("&baromin=" + expected.toLatin1() + "&")) << path.toStdString();
    if (!c.expected) EXPECT_EQ(expected, publish::HpaToInchesText(station)) << "byte for byte as before";
    station_->Close();
    station_.reset();
  }
}

// A fall of 4.5 hPa in 3 hours and back to steady: the "falling quickly"
// alarm is raised once and cleared once. Each time a real notification
// service on a private session bus shows it, the user's command runs with
// the values as its arguments, the MQTT binary sensor turns on and off at a
// real broker, and one line with the time goes to the log. The pressure is
// reduced to sea level with the outdoor temperature the station read from
// the broker.
TEST_F(BarometerCore, AFastFallRaisesTheAlarmOnceAndClearsItOnce) {
  NotificationDaemon desktop;
  ASSERT_TRUE(desktop.Error().isEmpty()) << desktop.Error().toStdString();
  MosquittoBroker broker;
  MqttSubscriber hub(broker.Port(), "#");
  // The hub's outdoor temperature, retained as hubs publish it.
  const QString ran = Home() + "/ran.txt";
  ASSERT_TRUE(PublishRetained(broker.Port(), "home/outside/temperature", R"({"temperature": 8.5})"));
  const QString command =
      QStringLiteral("python3 -c 'import sys; open(sys.argv[1], \"a\").write(\" \".join(sys.argv[2:]) + \"\\n\")' ") +
      ran;
  WriteSettings(QStringLiteral("[MQTT]\r\nEnabled=1\r\nHost=127.0.0.1\r\nPort=%1\r\nTopicPrefix=wx\r\n"
                               "[Barometer]\r\nAltitude=300\r\nShow=sealevel\r\nTemperatureSource=mqtt\r\n"
                               "OutdoorTopic=home/outside/temperature\r\nFallAlarm=1\r\nAlarmCommand=%2\r\n")
                    .arg(broker.Port())
                    .arg(command)
                    .toUtf8());
  Start();
  Baro().SetNotificationBus(QDBusConnection::connectToBus(desktop.BusAddress(), "baro-core-test"));
  std::vector<AlarmEvent> events;
  QObject::connect(&Baro(), &station::BarometerLink::alarm,
                   [&](const AlarmEvent& e, const QDateTime&) { events.push_back(e); });
  // The retained temperature comes with the subscription.
  bool outdoorRead = false;
  QObject::connect(&station_->Mqtt(), &publish::MqttPublisher::subscribedMessage, [&] { outdoorRead = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return outdoorRead; }, 10000));

  const Course course = [](double h) { return h < 3 ? 0.0 : h < 6 ? -1.5 * (h - 3) : -4.5; };
  Measure(0, 5.5, course);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, AlarmKind::FallingQuickly);
  EXPECT_TRUE(events[0].raised);
  EXPECT_TRUE(station_->Barometer().ActiveAlarms().contains("falling_quickly"));
  ASSERT_TRUE(hub.WaitFor("wx/alarm", 5000, [](const ReceivedMessage& m) { return m.payload == "ON"; }));
  // The state says which pressure it carries, reduced with the hub's 8.5 °C.
  ASSERT_TRUE(Latest().outsideTemperatureC.has_value());
  EXPECT_NEAR(*Latest().outsideTemperatureC, 8.5, 1e-9);
  EXPECT_EQ(Latest().shown.kind, barometry::PressureKind::SeaLevel);
  const auto state = hub.WaitFor("wx/state", 5000, [](const ReceivedMessage& m) {
    return QJsonDocument::fromJson(m.payload).object().value("alarm").toBool();
  });
  ASSERT_TRUE(state.has_value());
  const QJsonObject json = QJsonDocument::fromJson(state->payload).object();
  EXPECT_EQ(json.value("pressure_kind").toString(), "sealevel");
  EXPECT_EQ(json.value("tendency").toString(), "falling_quickly");
  // Steady, then decreasing (8), or decreasing throughout (7).
  EXPECT_TRUE(json.value("tendency_code").toInt() == 8 || json.value("tendency_code").toInt() == 7)
      << state->payload.toStdString();
  EXPECT_FALSE(json.value("forecast").toString().isEmpty());
  EXPECT_NEAR(json.value("pressure").toDouble(),
              barometry::SeaLevelPressure(json.value("station_pressure").toDouble(), 300, 8.5), 0.15);
  {
    const auto shown = desktop.History();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].appName, "Kestrova");
    EXPECT_EQ(shown[0].summary, "Pressure falling quickly");
    EXPECT_TRUE(shown[0].body.contains("in 3 hours (alarm at -3.6 hPa)")) << shown[0].body.toStdString();
  }

  Measure(5.58, 9.5, course);
  ASSERT_EQ(events.size(), 2u) << "raised once, cleared once";
  EXPECT_EQ(events[1].kind, AlarmKind::FallingQuickly);
  EXPECT_FALSE(events[1].raised);
  EXPECT_TRUE(station_->Barometer().ActiveAlarms().isEmpty());
  ASSERT_TRUE(hub.WaitFor("wx/alarm", 5000, [](const ReceivedMessage& m) { return m.payload == "OFF"; }));
  {
    const auto shown = desktop.History();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].summary, "Pressure no longer falling quickly");
  }
  // The binary sensor announced to the hub.
  const auto config = hub.WaitFor("homeassistant/binary_sensor/kestrova_SN-BARO/pressure_alarm/config", 5000);
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(QJsonDocument::fromJson(config->payload).object().value("state_topic").toString(), "wx/alarm");

  // The command, once per event, with the values as words of their own.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        QFile f(ran);
        return f.open(QIODevice::ReadOnly) && f.readAll().count('\n') == 2;
      },
      10000));
  QFile f(ran);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
  ASSERT_EQ(lines.size(), 2);
  const QList<QByteArray> raised = lines[0].split(' ');
  ASSERT_EQ(raised.size(), 5) << lines[0].toStdString();
  EXPECT_EQ(raised[0], "raised");
  EXPECT_EQ(raised[1], "falling_quickly");
  EXPECT_LE(raised[2].toDouble(), -3.6);
  EXPECT_EQ(raised[3], "-3.60");
  EXPECT_TRUE(QDateTime::fromString(QString::fromLatin1(raised[4]), Qt::ISODate).isValid());
  EXPECT_TRUE(lines[1].startsWith("cleared falling_quickly ")) << lines[1].toStdString();

  // One log line each, with its time.
  ASSERT_EQ(log_.size(), 2) << log_.join('\n').toStdString();
  EXPECT_TRUE(log_[0].contains("barometer alarm raised: falling_quickly")) << log_[0].toStdString();
  EXPECT_TRUE(log_[1].contains("barometer alarm cleared: falling_quickly")) << log_[1].toStdString();
  EXPECT_TRUE(log_[0].startsWith("2013-03-06T")) << log_[0].toStdString();
  station_->Close();
}

// [Barometer] in the settings file: absent until the user sets something,
// then every key; what it reads back is what was set; a hand-edited value
// the window would refuse reads as its default.
TEST_F(BarometerCore, TheSectionIsWrittenOnlyOnceSetAndReadsBackWhatWasSet) {
  WriteSettings();
  Start();
  const QString path = Home() + "/config/Kestrova.ini";
  ASSERT_TRUE(station_->SaveSettings());
  const auto read = [&] {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  EXPECT_FALSE(read().contains("[Barometer]")) << "a user who never touched it keeps the file as it was";

  station::BarometerSection set;
  set.altitudeM = 304.8;
  set.show = barometry::PressureKind::Altimeter;
  set.outside.source = barometry::TemperatureSource::Outdoor;
  set.outdoorTopic = "home/outside/temperature";
  set.hemisphere = barometry::Hemisphere::Southern;
  set.alarms.fallQuicklyHpa = 3;
  set.alarms.lowLimitHpa = 985.5;
  set.alarmCommand = "notify-send 'Pressure alarm'";
  set.pressureUnit = barometry::PressureUnit::InHg;
  set.temperatureUnit = barometry::TemperatureUnit::Fahrenheit;
  Baro().SetSection(set);
  ASSERT_TRUE(station_->SaveSettings());
  const QByteArray file = read();
  EXPECT_TRUE(
      file.contains("[Barometer]\r\nAltitude=304.8\r\nShow=altimeter\r\nTemperatureSource=mqtt\r\n"
                    "FixedTemperature=15\r\nOutdoorTopic=home/outside/temperature\r\nHemisphere=south\r\n"
                    "FallAlarm=0\r\nFallQuickly=3\r\nFallVeryRapidly=6\r\nHighLimit=\r\nLowLimit=985.5\r\n"
                    "AlarmCommand=notify-send 'Pressure alarm'\r\nPressureUnit=inHg\r\nTemperatureUnit=F\r\n"))
      << file.toStdString();
  EXPECT_FALSE(file.contains("DataStoppedAlarm")) << "written only once the user set it";
  set.dataStoppedMinutes = 20;
  Baro().SetSection(set);
  ASSERT_TRUE(station_->SaveSettings());
  EXPECT_TRUE(read().contains("TemperatureUnit=F\r\nDataStoppedAlarm=20\r\n")) << read().toStdString();
  station_->Close();
  station_.reset();
  settings::SettingsModel fresh;
  publish::MqttPublisher mqtt;
  station::BarometerLink link(fresh, mqtt, [] { return QDateTime::currentDateTime(); });
  fresh.LoadFile(path);
  EXPECT_TRUE(link.Section() == set);

  const struct {
    const char* line;
  } refused[] = {{"Altitude=12000"}, {"Altitude=high"}, {"Show=qff"},         {"TemperatureSource=indoor"},
                 {"FallQuickly=7"},  {"LowLimit=1200"}, {"PressureUnit=psi"}, {"TemperatureSource=mqtt"}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.line);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("[Barometer]\r\n") + r.line + "\r\n");
    f.close();
    fresh.LoadFile(path);
    EXPECT_TRUE(link.Section() == station::BarometerSection{});
    EXPECT_EQ(station::ValidateBarometerSection(link.Section()), station::BarometerProblem::None);
  }
}

// An ordinary storm with the barometer's alarms never turned on: the panel
// says the pressure falls quickly, and nothing is raised; the same with the
// fall alarm turned on in the settings file raises it (a user who turned it
// on keeps it).
TEST_F(BarometerCore, TheFallAlarmIsOffUntilTheUserTurnsItOn) {
  for (const bool turnedOn : {false, true}) {
    SCOPED_TRACE(turnedOn ? "turned on" : "never touched");
    WriteSettings(turnedOn ? "[Barometer]\r\nFallAlarm=1\r\n" : "");
    Start();
    std::vector<AlarmEvent> events;
    QObject::connect(&Baro(), &station::BarometerLink::alarm,
                     [&](const AlarmEvent& e, const QDateTime&) { events.push_back(e); });
    Baro().SetNotifier([](const platform::Notification&) {});
    now_ = kStart;
    Measure(0, 4, [](double h) { return h < 0.5 ? 0.0 : -1.5 * (h - 0.5); });
    EXPECT_TRUE(Baro().TendencyText(barometry::TextLanguage::English, ".").contains("Falling quickly"))
        << Baro().TendencyText(barometry::TextLanguage::English, ".").toStdString();
    EXPECT_EQ(events.size(), turnedOn ? 1u : 0u);
    EXPECT_EQ(Baro().ActiveAlarms().contains("falling_quickly"), turnedOn);
    station_->Close();
    station_.reset();
    QDir(Home() + "/journal").removeRecursively();
  }
}

// With no height set the station pressure is no sea-level pressure: no
// forecast is made from it, and the panel says that a height gives one.
TEST_F(BarometerCore, AForecastOnlyOnceTheHeightIsSet) {
  WriteSettings();
  Start();
  Measure(0, 3.5, [](double) { return 0.0; });
  ASSERT_TRUE(Latest().tendency.known);
  EXPECT_FALSE(Latest().forecast.has_value());
  EXPECT_TRUE(Baro().MqttState().forecastLetter.isEmpty());
  EXPECT_EQ(Baro().ForecastText(barometry::TextLanguage::English),
            "Forecast: set the sensor's height (Options > Barometer...) to get one");
  EXPECT_TRUE(Baro().ForecastText(barometry::TextLanguage::Dutch).startsWith("Verwachting: vul de hoogte"));
  station::BarometerSection section = Baro().Section();
  section.altitudeM = 350;
  Baro().SetSection(section);
  Measure(3.58, 3.6, [](double) { return 0.0; });
  ASSERT_TRUE(Latest().forecast.has_value());
  EXPECT_TRUE(Baro().ForecastText(barometry::TextLanguage::English).startsWith("Forecast (Zambretti "));
  station_->Close();
}

// The dial leads with the pressure the user chose, in the unit chosen, and
// says which one it is; with no height set it shows the station pressure in
// hPa as it always did.
TEST_F(BarometerCore, TheDialShowsThePressureChosenAndNamesIt) {
  WriteSettings();
  Start();
  Measure(0, 0, [](double) { return 0.0; });
  const station::pictures::GaugeFace& face = station_->Instruments().barometer;
  EXPECT_EQ(face.unit, "hPa");
  EXPECT_EQ(face.caption, "1012" + QLocale::system().decimalPoint() + "0 hPa.");
  EXPECT_EQ(face.scale.minimum, 900);
  EXPECT_NEAR(face.value, kBase, 0.05);

  // A height, the sea-level pressure in inHg: at once, before the next measurement.
  station::BarometerSection section = Baro().Section();
  section.altitudeM = 300;
  section.show = barometry::PressureKind::SeaLevel;
  section.outside.source = barometry::TemperatureSource::Fixed;
  section.outside.fixedC = 12;
  section.pressureUnit = barometry::PressureUnit::InHg;
  Baro().SetSection(section);
  ASSERT_TRUE(station_->LastMeasured().has_value());
  const double qff = barometry::SeaLevelPressure(station_->LastMeasured()->pressure, 300, 12);
  EXPECT_EQ(face.unit, "QFF inHg");
  EXPECT_EQ(face.scale.minimum, 27);
  EXPECT_EQ(face.scale.maximum, 33);
  EXPECT_NEAR(face.value, qff / barometry::kHpaPerInHg, 1e-6);
  EXPECT_EQ(face.caption,
            barometry::FormatPressure(qff, barometry::PressureUnit::InHg, QLocale::system().decimalPoint()) + " inHg.");
  Measure(0.08, 0.1, [](double) { return 0.0; });
  EXPECT_EQ(face.unit, "QFF inHg");
  station_->Close();
}

// Values no longer current fade on the instruments, with their age, once
// they are older than two and a half intervals; a due measurement the
// station could not ask a sensor for counts as not taken; and a silence
// longer than the user set raises the data-stopped alarm, which the next
// measurement clears.
TEST_F(BarometerCore, AStoppedSensorIsSeenAndRaisesTheDataStoppedAlarm) {
  WriteSettings("[Barometer]\r\nDataStoppedAlarm=30\r\n");
  Start();
  std::vector<AlarmEvent> events;
  QObject::connect(&Baro(), &station::BarometerLink::alarm,
                   [&](const AlarmEvent& e, const QDateTime&) { events.push_back(e); });
  std::vector<platform::Notification> shown;
  Baro().SetNotifier([&](const platform::Notification& n) { shown.push_back(n); });
  int notTaken = 0;
  QObject::connect(station_.get(), &station::Station::measurementFailed, [&] { ++notTaken; });
  Measure(0, 0.25, [](double) { return 0.0; });
  station::DataWatch& watch = station_->Freshness();
  const auto& faces = station_->Instruments();
  now_ = kStart.addSecs(15 * 60 + 12 * 60);  // 12 minutes after the last one: within 2.5 intervals
  watch.Check();
  EXPECT_FALSE(faces.barometer.stale);

  // The sensor is pulled out at 06:27.
  station_->UsbRemoval(sensor::kSensorVendorId, sensor::kSensorProductId);
  notTaken = 0;
  now_ = kStart.addSecs(15 * 60 + 13 * 60);
  watch.Check();
  EXPECT_TRUE(faces.barometer.stale);
  EXPECT_TRUE(faces.roundThermometer.stale);
  EXPECT_TRUE(faces.verticalThermometer.stale);
  EXPECT_EQ(faces.barometer.note, "13 min ago");
  EXPECT_EQ(notTaken, 0);
  EXPECT_TRUE(events.empty());

  // At 06:45, half an hour after the last measurement.
  now_ = kStart.addSecs(15 * 60 + 30 * 60);
  watch.Check();
  EXPECT_EQ(notTaken, 4) << "due at 06:30, 06:35, 06:40 and 06:45";
  EXPECT_EQ(faces.barometer.note, "30 min ago");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, AlarmKind::DataStopped);
  EXPECT_TRUE(events[0].raised);
  EXPECT_TRUE(Baro().ActiveAlarms().contains("data_stopped"));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].summary, "Measurements stopped");
  EXPECT_EQ(shown[0].body, "No measurement for 30 min (alarm after 30 min)");
  EXPECT_TRUE(log_.last().contains("barometer alarm raised: data_stopped")) << log_.join('\n').toStdString();
  now_ = now_.addSecs(60);
  watch.Check();
  EXPECT_EQ(events.size(), 1u) << "raised once";

  // Back: the next measurement clears it, and the faces are current again.
  station_->UsbArrival(sensor::kSensorVendorId, sensor::kSensorProductId);
  WaitForTheSensor();
  Measure(1, 1, [](double) { return 0.0; });
  ASSERT_EQ(events.size(), 2u);
  EXPECT_FALSE(events[1].raised);
  EXPECT_EQ(shown.back().summary, "Measurements resumed");
  EXPECT_FALSE(Baro().ActiveAlarms().contains("data_stopped"));
  EXPECT_FALSE(faces.barometer.stale);
  EXPECT_TRUE(faces.barometer.note.isEmpty());
  station_->Close();
}

}  // namespace
}  // namespace kestrova::testing

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
