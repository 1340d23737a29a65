// The station's core on the system's HID platform and the USB watcher's
// udev monitor, with made-up sensors plugged in and pulled out: what it
// measures, what its status and its log say, and how it finds the sensor
// again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <memory>
#include <vector>

#include "platform/hid/hid_platforms.h"
#include "platform/usb/usb_watcher.h"
#include "sensor/compensation.h"
#include "sensor/protocol.h"
#include "settings/settings_model.h"
#include "station/core/station.h"
#include "tests/e2e/station_program.h"
#include "tests/hidraw/mock_sensor_bed.h"
#include "tests/hidraw/ordinary_program.h"
#include "tests/platform_services/env_guard.h"
#include "tests/support/kept_ftp_session.h"
#include "tests/support/ticks.h"
#include "tests/support/sim_process.h"
#include "tests/support/stderr_capture.h"

namespace kestrova::testing {
namespace {

using Interface = MockUsbDevice::Interface;
constexpr double kPressure = 1008.4, kTemperature = 18.5;

MockUsbDevice Sensor(const std::string& serial) {
  MockUsbDevice d;
  d.serial = serial;
  d.model.values = {kTemperature, kPressure};
  return d;
}

// The station's reading of the sensor above: the chip's compensation of the
// raw values it sends, at the station's oversampling.
sensor::CompensatedValues StationReading() {
  const MockUsbDevice d = Sensor("");
  const std::uint16_t ut = sim::RawTemperatureFor(d.model.coefficients, kTemperature);
  const std::uint32_t up = sim::RawPressureFor(d.model.coefficients, ut, kPressure, sensor::kStationOversampling);
  return *sensor::CompensateReading(d.model.coefficients, ut, up, sensor::kStationOversampling);
}

// The USB watcher hears the kernel's events through udev: each device
// plugged in and pulled out, with its IDs, the sensor's and any other's.
TEST(UsbWatcher, TellsEachDevicePluggedInAndPulledOut) {
  ASSERT_TRUE(MockSensorBed::Preloaded()) << "run under umockdev-wrapper";
  EnvGuard env;
  env.Unset("KESTROVA_SIM_DIR");
  MockSensorBed bed;
  platform::TUsbClass watcher;
  std::vector<std::tuple<bool, std::uint16_t, std::uint16_t>> heard;
  watcher.OnUsbArrival = [&](platform::TUsbClass*, std::uint16_t v, std::uint16_t p) {
    heard.emplace_back(true, v, p);
  };
  watcher.OnUsbRemoval = [&](platform::TUsbClass*, std::uint16_t v, std::uint16_t p) {
    heard.emplace_back(false, v, p);
  };
  MockUsbDevice keyboard;
  keyboard.vendorId = 0x046D;
  keyboard.productId = 0xC31C;
  keyboard.interfaces = {Interface::Keyboard};
  const int other = bed.Plug(keyboard);
  const int sensor = bed.Plug(Sensor("A"));
  bed.Unplug(sensor);
  bed.Unplug(other, /*announce=*/false);
  const decltype(heard) expected{{true, 0x046D, 0xC31C}, {true, 0x0C45, 0x7405}, {false, 0x0C45, 0x7405}};
  EXPECT_TRUE(QTest::qWaitFor([&] { return heard.size() >= expected.size(); }, 5000));
  QTest::qWait(100);
  EXPECT_EQ(heard, expected) << "one event for each USB device, none for its interfaces";
}

class StationOnHidraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MockSensorBed::Preloaded()) << "run under umockdev-wrapper";
    ASSERT_FALSE(home_.Path().empty());
    env_.Unset("KESTROVA_SIM_DIR");
    for (const char* sub : {"/config", "/data", "/journal", "/tmp"}) QDir().mkpath(Home() + sub);
    QFile ini(Home() + "/config/Kestrova.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\nSmoothing=0\r\n[FTP]\r\nUploadInterval=-1\r\n");
  }
  void TearDown() override {
    station_.reset();
    log_.reset();
  }

  QString Home() const { return QString::fromStdString(home_.Path()); }

  void Start() {
    station::CoreSeams seams;
    seams.hid.platform = &platform::SystemHidPlatform();
    seams.clock = [this] { return now_; };
    seams.folders = {Home() + "/config/", Home() + "/data/", Home() + "/journal", Home() + "/tmp/"};
    seams.folders.archive = Home() + "/share/archive.sqlite";
    seams.watchUsb = true;
    seams.ticks = &ticks_;
    seams.ftpSessions = [this] { return std::make_unique<KeptFtpSession>(ftp_); };
    log_ = std::make_unique<StderrCapture>();
    station_ = std::make_unique<station::Station>(settings_, seams);
    QObject::connect(station_.get(), &station::Station::measurementAdded,
                     [this](const measurement::Measurement& m) { measured_.push_back(m); });
    station_->Start();
    Settle();
  }

  // Until the sensor's requests are answered.
  void Settle() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !station_->SensorBusy(); }, 10000));
    QCoreApplication::processEvents();
  }

  // A tick at the next due second: one measurement (or its failure).
  void Tick() {
    now_ = now_.addSecs(5);
    ticks_.Fire();
    Settle();
  }

  bool WaitFor(station::SensorState state) {
    return QTest::qWaitFor([&] { return station_->SensorStatus() == state && !station_->SensorBusy(); }, 10000);
  }

  QString SensorText() { return station_->Status().TextOf(QStringLiteral("sensor")); }
  int Told(const std::string& line) {
    const std::string log = log_->Text();
    int count = 0;
    for (auto at = log.find("kestrova: " + line + "\n"); at != std::string::npos;
         at = log.find("kestrova: " + line + "\n", at + 1))
      ++count;
    return count;
  }

  MockSensorBed bed_;
  TempDir home_;
  EnvGuard env_;
  QDateTime now_{QDate(2013, 3, 6), QTime(12, 0, 0)};
  std::map<QString, QByteArray> ftp_;
  settings::SettingsModel settings_;
  std::unique_ptr<StderrCapture> log_;
  ManualTicks ticks_;  // outlives the station
  std::unique_ptr<station::Station> station_;
  std::vector<measurement::Measurement> measured_;
};

// Plugged in at the start, measured exactly, its strings read; pulled out: the kernel's event
// stops the station, which says so; plugged in again (the kernel gives it
// the next node): found again and measuring.
TEST_F(StationOnHidraw, StopsWhenPulledOutAndGoesOnWhenPluggedInAgain) {
  const int first = bed_.Plug(Sensor("FIRST"));
  Start();
  ASSERT_TRUE(WaitFor(station::SensorState::Measuring));
  EXPECT_EQ(station_->SensorPath(), QString::fromStdString(bed_.Node(first)));
  EXPECT_EQ(SensorText(), "Sensor: measuring");
  EXPECT_EQ(Told("sensor found (serial FIRST)"), 1) << log_->Text();
  Tick();
  ASSERT_EQ(measured_.size(), 1u);
  EXPECT_EQ(measured_[0].pressure, StationReading().PressureHpa());
  EXPECT_EQ(measured_[0].temperature, StationReading().TemperatureC());
  // The hardware information: the device's strings and version.
  station::SensorDeviceInfo info;
  station_->ReadDeviceInfo([&info](const station::SensorDeviceInfo& i) { info = i; });
  Settle();
  EXPECT_TRUE(info.open);
  EXPECT_EQ(info.product, "USB Barometer (made up)");
  EXPECT_EQ(info.manufacturer, "Kestrova Test");
  EXPECT_EQ(info.serialNumber, "FIRST");
  EXPECT_EQ(info.version, 0x0100);

  bed_.Unplug(first);
  ASSERT_TRUE(WaitFor(station::SensorState::NotFound));
  EXPECT_FALSE(ticks_.Armed());
  EXPECT_EQ(SensorText(), "Sensor: not found");
  EXPECT_TRUE(station_->Status().Find(QStringLiteral("sensor"))->problem);
  EXPECT_EQ(Told("sensor lost: it is gone"), 1) << log_->Text();

  const int again = bed_.Plug(Sensor("SECOND"));
  EXPECT_EQ(bed_.Node(again), "/dev/hidraw1");
  ASSERT_TRUE(WaitFor(station::SensorState::Measuring));
  EXPECT_EQ(SensorText(), "Sensor: measuring");
  EXPECT_EQ(Told("sensor found again (serial SECOND)"), 1) << log_->Text();
  EXPECT_TRUE(ticks_.Armed()) << "measuring goes on by itself";
  Tick();
  ASSERT_EQ(measured_.size(), 2u);
  EXPECT_EQ(measured_[1].pressure, StationReading().PressureHpa());
}

// Pulled while the station waits for an answer: the node fails (a hang-up,
// EIO) and no value is taken; the kernel's event that follows makes it
// gone.
TEST_F(StationOnHidraw, PulledInTheMiddleOfAnExchangeGivesNoValue) {
  const int sensor = bed_.Plug(Sensor("MID"));
  Start();
  ASSERT_TRUE(WaitFor(station::SensorState::Measuring));
  bool failed = false;
  QObject::connect(station_.get(), &station::Station::measurementFailed, [&] { failed = true; });
  bed_.Silence(sensor);
  now_ = now_.addSecs(5);
  ticks_.Fire();
  ASSERT_TRUE(station_->SensorBusy());
  QTest::qWait(100);  // the exchange waits for its answer
  bed_.FailNodes(sensor);
  Settle();
  EXPECT_TRUE(failed);
  EXPECT_TRUE(measured_.empty()) << "no value from a sensor pulled out";
  bed_.Unplug(sensor);
  ASSERT_TRUE(WaitFor(station::SensorState::NotFound));
  EXPECT_EQ(Told("sensor lost: it is gone"), 1) << log_->Text();
}

// Pulled with no event at all: the readings bring nothing, the station says
// it does not answer, searches again after the third and finds it gone.
TEST_F(StationOnHidraw, PulledWithoutAnEventIsFoundSilentAndSearchedFor) {
  const int sensor = bed_.Plug(Sensor("QUIET"));
  Start();
  ASSERT_TRUE(WaitFor(station::SensorState::Measuring));
  bed_.Silence(sensor);
  bed_.Unplug(sensor, /*announce=*/false);
  Tick();
  EXPECT_EQ(station_->SensorStatus(), station::SensorState::NotAnswering);
  EXPECT_EQ(SensorText(), "Sensor: not answering");
  EXPECT_EQ(Told("sensor lost: it does not answer"), 1) << log_->Text();
  Tick();
  Tick();
  ASSERT_TRUE(WaitFor(station::SensorState::NotFound));
  EXPECT_FALSE(station_->SensorFound());
  EXPECT_EQ(Told("sensor lost: it is gone"), 1) << log_->Text();
  EXPECT_TRUE(measured_.empty());
}

// The program run by a user whom the node shuts out: it finds the sensor,
// and its log says that this user may not open it and what to do.
TEST(StationProgramOnHidraw, ItsLogNamesTheFixForASensorThisUserMayNotOpen) {
  ASSERT_TRUE(MockSensorBed::Preloaded()) << "run under umockdev-wrapper";
  const auto user = OrdinaryTestUser();
  if (!user) GTEST_SKIP() << "no ordinary user to run the station as";
  MockSensorBed bed;
  const int sensor = bed.Plug(Sensor("SHUT"));
  bed.OpenToOthers();
  TempDir dir;
  const QString home = QString::fromStdString(dir.File("home"));
  for (const char* sub : {"/.config/Kestrova", "/run", "/tmp"}) QDir().mkpath(home + sub);
  ::chmod(QFile::encodeName(home + "/run").constData(), 0700);
  ::chmod(dir.Path().c_str(), 0755);
  QDirIterator all(home, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  ASSERT_TRUE(GiveToOrdinaryUser(QFile::encodeName(home).constData()));
  while (all.hasNext()) ASSERT_TRUE(GiveToOrdinaryUser(QFile::encodeName(all.next()).constData()));
  EnvGuard env;
  env.Set("HOME", QFile::encodeName(home));
  env.Set("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
  env.Set("XDG_RUNTIME_DIR", QFile::encodeName(home + "/run"));
  env.Set("TMPDIR", QFile::encodeName(home + "/tmp"));
  env.Unset("XDG_STATE_HOME");
  env.Unset("XDG_DATA_HOME");
  env.Unset("KESTROVA_SIM_DIR");
  env.Set("QT_QPA_PLATFORM", "offscreen");
  const ProgramCopies copies({KESTROVA_BINARY});
  const std::string log = dir.File("service.log");
  Program service({copies.Path("kestrova"), "--service"}, log, user->uid, user->gid);
  ASSERT_TRUE(service.Started());
  const QByteArray line = "kestrova: sensor found at " + QByteArray::fromStdString(bed.Node(sensor)) +
                          ", but this user may not open it: install the udev rule 69-kestrova-sensor.rules and "
                          "plug the sensor in again (kestrova --check-sensor tells more)\n";
  const bool told = QTest::qWaitFor([&] { return ReadAll(QString::fromStdString(log)).contains(line); }, 15000);
  service.Signal(SIGTERM);
  EXPECT_EQ(service.WaitForEnd(std::chrono::seconds(20)), 0);
  EXPECT_TRUE(told) << ReadAll(QString::fromStdString(log)).toStdString();
  EXPECT_FALSE(ReadAll(QString::fromStdString(log)).contains("no sensor found"));
}

}  // namespace
}  // namespace kestrova::testing

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
