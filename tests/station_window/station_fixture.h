// The station's core and its windows as the program makes them, on a private
// home folder, with a scripted sensor on the in-process HID platform, the
// dialogs recorder and a clock the test sets, all handed in as the station's
// seams (no process-wide replacement), the ticks among them: no tick comes
// from the real clock; the test fires each one and waits until the sensor
// worker has answered, and sees whether the next is armed and for when.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "language/language.h"
#include "measurement/measurement_text.h"
#include "platform/clock/clock.h"
#include "platform/dialogs/dialogs.h"
#include "platform/hid/hid_platforms.h"
#include "sensor/hid_unit.h"
#include "station/app/program_windows.h"
#include "station/charts/station_chart.h"
#include "station/list/list_model.h"
#include "tests/platform_services/env_guard.h"
#include "tests/support/fake_hid.h"
#include "tests/support/find_control.h"
#include "tests/support/ticks.h"
#include "tests/support/sim_process.h"
#include "tools/sim/sim_model.h"

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace kestrova::testing {

// The fake platform, with a device that answers the ID queries but refuses
// the station's own open: FindSensorPath opens the device once for each ID.
class StationHid : public FakeHidPlatform {
 public:
  int opensBeforeRefusing = -1;  // -1: never refuse

  std::unique_ptr<HidDevice> Open(const std::string& path) override {
    if (opensBeforeRefusing >= 0 && opens >= opensBeforeRefusing) return nullptr;
    return FakeHidPlatform::Open(path);
  }
};

inline constexpr char kSensorPath[] = "/dev/hidraw-test-0";

// Settings that keep a tick short and free of uploads: the 5-second
// interval, one reading per measurement, no smoothing, no FTP pictures;
// `general` puts keys of [General] in front (the first key of a name counts).
inline QByteArray QuickSettings(const QByteArray& general = {}) {
  return "[General]\r\n" + general + "MeasurementInterval=0\r\nAveraging=1\r\nSmoothing=0\r\n" +
         "[FTP]\r\nUploadInterval=-1\r\n";
}

// A moment in March 2013.
inline QDateTime At(int day, int h, int m, int s) { return {QDate(2013, 3, day), QTime(h, m, s)}; }

class StationWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(home_.Path().empty());
    const QString home = Home();
    QDir().mkpath(home + "/.config");
    QDir().mkpath(home + "/tmp");
    QDir().mkpath(home + "/run");
    ::chmod(QFile::encodeName(home + "/run").constData(), 0700);
    env_.Set("HOME", QFile::encodeName(home));
    env_.Set("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
    env_.Set("XDG_RUNTIME_DIR", QFile::encodeName(home + "/run"));
    env_.Unset("XDG_STATE_HOME");  // the day journal goes under this HOME
    env_.Unset("XDG_DATA_HOME");   // and the archive
    env_.Set("TMPDIR", QFile::encodeName(home + "/tmp"));
    env_.Unset("KESTROVA_SIM_DIR");
    language::SetCurrentLanguage(language::kEnglishName.toString());
    SetTruth(1013.25, 20.0);
  }

  void TearDown() override {
    windows_.reset();
    language::SetCurrentLanguage(language::kEnglishName.toString());
  }

  // --- before Start ---------------------------------------------------------

  QString Home() const { return QString::fromStdString(home_.Path()); }
  QString ConfigFolder() const { return Home() + "/.config/Kestrova/"; }
  QString DocumentsFolder() const { return Home() + "/Documents/Kestrova/"; }
  QString SettingsFile() const { return ConfigFolder() + "Kestrova.ini"; }

  void WriteSettings(const QByteArray& ini) {
    QDir().mkpath(ConfigFolder());
    QFile file(SettingsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ini);
  }

  // Makes `path` a regular file, so that no folder can be made there.
  static void PutFileAt(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("in the way\n");
  }

  // The plugged-in sensor, answering from a model of the chip.
  void AddSensor() {
    FakeDeviceSpec spec;
    spec.attributes = {sensor::kSensorVendorId, sensor::kSensorProductId, 0x0100};
    spec.answer = [this](const Report& command) -> std::optional<Report> {
      if (onCommand_) onCommand_();
      return model_->Answer(command, 0.0);
    };
    hid_.Add(kSensorPath, std::move(spec));
  }

  // The simulated sensors of `dir` (kestrova-sensor-sim) instead of the
  // scripted one.
  void UseSimulatedSensors(const QString& dir) {
    env_.Set("KESTROVA_SIM_DIR", QFile::encodeName(dir));
    hidInUse_ = &platform::SystemHidPlatform();
  }

  // The true pressure and temperature the sensor measures from now on.
  void SetTruth(double hpa, double celsius) {
    sim::ModelConfig config;
    config.values = {celsius, hpa};
    model_ = std::make_unique<sim::SensorModel>(config);
  }

  // --- the windows ------------------------------------------------------------

  // Builds the windows (FormCreate), shows the main window and waits for
  // FormShow, which runs from the event loop once the window is up. The
  // windows ask through `dialogs`, the recorder unless a test brings its own.
  void Start(platform::Dialogs* dialogs = nullptr) {
    station::StationSeams seams;
    seams.hid.platform = hidInUse_;
    seams.windows.dialogs = dialogs ? dialogs : &dialogs_;
    seams.windows.clock = [this] { return now_; };
    seams.ticks = &ticks_;
    seams.watchUsb = watchUsb_;
    windows_ = std::make_unique<station::ProgramWindows>(seams);
    Form1().show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Core().Started(); }, 10000)) << "FormShow did not run";
    WaitForTheSensor();
  }

  station::TForm1& Form1() { return windows_->form1; }
  station::Station& Core() { return windows_->station; }

  // Until the sensor worker has answered every request (and the replies
  // have been handled here).
  void WaitForTheSensor() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Core().SensorBusy(); }, 20000)) << "the sensor did not answer";
    QCoreApplication::processEvents();
  }
  settings::TForm4& Form4() { return windows_->form4; }

  void TickAt(const QDateTime& t) {
    now_ = t;
    ticks_.Fire();
    WaitForTheSensor();
  }

  int DataRows() { return Core().List().HoldsOnlyEmptyRow() ? 0 : Core().List().rowCount(); }

  static QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // A PNG of the graph's on-screen size.
  static void ExpectGraphPicture(const QString& path) {
    SCOPED_TRACE(path.toStdString());
    const QImage image(path, "PNG");
    ASSERT_FALSE(image.isNull()) << "no PNG picture";
    EXPECT_EQ(image.size(), QSize(600, 300));
  }

  static int FileMode(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return static_cast<int>(info.st_mode & 07777);
  }

  QDateTime now_ = At(6, 9, 4, 58);
  platform::RecordingDialogs dialogs_;
  StationHid hid_;
  sensor::HidPlatform* hidInUse_ = &hid_;
  std::unique_ptr<sim::SensorModel> model_;
  std::function<void()> onCommand_;  // runs at every command the sensor gets
  ManualTicks ticks_;     // outlives the windows
  bool watchUsb_ = true;  // the station follows plug and unplug events
  std::unique_ptr<station::ProgramWindows> windows_;

 private:
  TempDir home_;
  EnvGuard env_;
};

}  // namespace kestrova::testing
