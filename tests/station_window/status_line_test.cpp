// The main window's status line through the station's states: the sensor
// measuring, silent, pulled out and back; the last measurement; an FTP
// upload refused, a Weather Underground report refused and answered, MQTT
// without its broker; in English and in Dutch. Set KESTROVA_SCREENSHOTS to a folder
// to keep a picture of the window in each state.
#include <QLabel>
#include <QStatusBar>
#include <atomic>

#include "publish/ftp/ftp_session.h"
#include "publish/wunderground/wunderground.h"
#include "tests/platform_services/env_guard.h"
#include "tests/publish_wu/loopback_http_server.h"
#include "tests/station_window/station_fixture.h"

namespace kestrova::testing {
namespace {

// An FTP server that refuses every login.
class RefusingFtpSession : public publish::FtpSession {
 public:
  bool Open() override { return true; }
  LoginResult Login(const QString&, const QString&, const QString&) override { return LoginResult::Refused; }
  bool ChangeDirectory(const QString&) override { return true; }
  bool CreateDirectory(const QString&) override { return true; }
  StoreResult StoreFile(const QString&, const OpenLocal&, const ReadBlock&) override {
    return StoreResult::CreateFailed;
  }
  bool RenameFile(const QString&, const QString&) override { return false; }
  bool DeleteFile(const QString&) override { return false; }
  void Close() override {}
};

class StatusLineTest : public StationWindowTest {
 protected:
  settings::SettingsModel& Settings() { return windows_->settings; }
  QString Shown(const char* part) {
    auto* label = Form1().findChild<QLabel*>(QString("Status_") + part);
    return label && label->isVisible() ? label->text() : QString();
  }
  bool Problem(const char* part) {
    auto* label = Form1().findChild<QLabel*>(QString("Status_") + part);
    return label && label->palette().color(QPalette::WindowText) == QColor(192, 0, 0);
  }
  // A picture of the window, for looking at it.
  void Screenshot(const char* name) {
    const QByteArray folder = qgetenv("KESTROVA_SCREENSHOTS");
    QCoreApplication::processEvents();
    const QImage window = Form1().grab().toImage();
    EXPECT_FALSE(window.isNull());
    if (!folder.isEmpty()) window.save(QString::fromLocal8Bit(folder) + "/status-" + name + ".png");
  }
  // Until the FTP part and the Weather Underground part tell of `time`.
  void WaitForUploads(const QString& time) {
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Shown("ftp").endsWith(time) && Shown("wunderground").endsWith(time); }, 20000))
        << Shown("ftp").toStdString() << " / " << Shown("wunderground").toStdString();
  }
};

TEST_F(StatusLineTest, ShowsTheSensorTheLastMeasurementAndEachUpload) {
  EnvGuard env;
  LoopbackHttpServer refusing, accepting;
  ASSERT_TRUE(refusing.Start(200, "INVALIDPASSWORDID|Password s3cr3t-pw is incorrect\n"));
  ASSERT_TRUE(accepting.Start(200, "success\n"));
  env.Set(publish::kWundergroundAddressVariable, refusing.Address());
  env.Set("no_proxy", "*");
  std::atomic<bool> silent = false;
  AddSensor();
  hid_.specs[kSensorPath].answer = [this, &silent](const Report& command) -> std::optional<Report> {
    if (silent) return std::nullopt;
    return model_->Answer(command, 0.0);
  };
  WriteSettings(
      "[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\nSmoothing=0\r\n"
      "[FTP]\r\nHost=ftp.example\r\nUser=u\r\nUploadInterval=0\r\nUploadPictures=1\r\n"
      "[Wunderground]\r\nStationID=ISTATION1\r\nUploadInterval=1\r\n");
  now_ = At(6, 9, 4, 58);
  Start();
  Core().Ftp().SetSessionFactory([] { return std::make_unique<RefusingFtpSession>(); });
  Settings().Set(&settings::StationSettings::ftpPassword, QStringLiteral("ftp-secret"));
  Settings().Set(&settings::StationSettings::wuPassword, QStringLiteral("s3cr3t-pw"));

  struct State {
    const char* name;
    std::function<void()> enter;
    const char* sensor;
    bool sensorProblem;
    const char* measured;
    const char* ftp;
    const char* wunderground;
    const char* wundergroundTip = nullptr;  // the reply, for a closer look
  };
  const State states[] = {
      {"started", [] {}, "Sensor: measuring", false, "No measurement yet", "", ""},
      {"uploads refused",
       [this] {
         TickAt(At(6, 9, 5, 0));
         WaitForUploads("09:05:00");
       },
       "Sensor: measuring", false, "Measured 09:05:00", "FTP: No FTP access 09:05:00", "WU: refused 09:05:00",
       "WU: refused 09:05:00\nINVALIDPASSWORDID|Password *** is incorrect"},
      {"not answering",
       [this, &silent] {
         silent = true;
         TickAt(At(6, 9, 5, 5));
       },
       "Sensor: not answering", true, "Measured 09:05:00", "FTP: No FTP access 09:05:00", nullptr},
      {"not found",
       [this] {
         hid_.order.clear();
         Core().UsbRemoval(sensor::kSensorVendorId, sensor::kSensorProductId);
         WaitForTheSensor();
       },
       "Sensor: not found", true, "Measured 09:05:00", nullptr, nullptr},
      {"found again",
       [this, &silent, &env, &accepting] {
         silent = false;
         env.Set(publish::kWundergroundAddressVariable, accepting.Address());
         hid_.order.push_back(kSensorPath);
         Core().UsbArrival(sensor::kSensorVendorId, sensor::kSensorProductId);
         WaitForTheSensor();
         TickAt(At(6, 9, 10, 0));
         WaitForUploads("09:10:00");
       },
       "Sensor: measuring", false, "Measured 09:10:00", "FTP: No FTP access 09:10:00", "WU: sent 09:10:00"},
      {"MQTT without a broker",
       [this] {
         publish::MqttSettings mqtt = publish::DefaultMqttSettings();
         mqtt.enabled = true;
         mqtt.host = "127.0.0.1";
         mqtt.port = 1;  // nothing takes connections there
         Core().SetMqttSettings(mqtt);
         ASSERT_TRUE(QTest::qWaitFor([this] { return Shown("mqtt").startsWith("MQTT: no connection"); }, 20000))
             << Shown("mqtt").toStdString();
       },
       "Sensor: measuring", false, "Measured 09:10:00", "FTP: No FTP access 09:10:00", "WU: sent 09:10:00"},
      {"Dutch", [this] { Settings().Set(&settings::StationSettings::language, language::kDutchName.toString()); },
       "Sensor: aan het meten", false, "Gemeten 09:10:00", "FTP: Geen FTP toegang 09:10:00", "WU: verzonden 09:10:00"},
  };
  for (const State& state : states) {
    SCOPED_TRACE(state.name);
    state.enter();
    EXPECT_EQ(Shown("sensor"), state.sensor);
    EXPECT_EQ(Problem("sensor"), state.sensorProblem);
    EXPECT_EQ(Shown("measured"), state.measured);
    if (state.ftp) {
      EXPECT_EQ(Shown("ftp"), state.ftp);
      EXPECT_EQ(Problem("ftp"), *state.ftp != 0);
    }
    if (state.wunderground) EXPECT_EQ(Shown("wunderground"), state.wunderground);
    if (state.wundergroundTip)
      EXPECT_EQ(Form1().findChild<QLabel*>("Status_wunderground")->toolTip(), state.wundergroundTip)
          << "never the password";
    for (const char* part : {"sensor", "measured"}) {
      auto* label = Form1().findChild<QLabel*>(QString("Status_") + part);
      EXPECT_GE(label->width(), label->sizeHint().width()) << part << " is shown whole";
    }
    if (std::string(state.name) == "MQTT without a broker") {
      EXPECT_EQ(Shown("mqtt"), "MQTT: no connection 09:10:00");
      EXPECT_TRUE(Problem("mqtt"));
    } else if (std::string(state.name) == "Dutch") {
      EXPECT_EQ(Shown("mqtt"), "MQTT: geen verbinding 09:10:00");
    } else {
      EXPECT_EQ(Shown("mqtt"), "") << "no part for MQTT while it is off";
    }
    Screenshot(state.name);
  }
  // The status line sits below the pages, in the window's fixed size.
  auto* line = Form1().findChild<QStatusBar*>("StatusLine");
  ASSERT_NE(line, nullptr);
  EXPECT_GE(line->geometry().top(), Form1().centralWidget()->geometry().bottom());
  EXPECT_LE(line->geometry().bottom(), Form1().height());
}

// A sensor plugged in that this user may not open: the line says so and
// its tip says what to do, in either language; the sensor plugged in again
// once the rule lets the user in is measured.
TEST_F(StatusLineTest, ASensorThisUserMayNotOpenSaysWhatToDo) {
  AddSensor();
  hid_.listingKnowsIds = true;
  hid_.specs[kSensorPath].openable = false;
  WriteSettings("[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\n[FTP]\r\nUploadInterval=-1\r\n");
  Start();
  const auto tip = [this] { return Form1().findChild<QLabel*>("Status_sensor")->toolTip(); };
  EXPECT_EQ(Shown("sensor"), "Sensor: no access");
  EXPECT_TRUE(Problem("sensor"));
  EXPECT_EQ(tip(),
            "Sensor: no access\nThe sensor is plugged in, but this user may not open it. Install the udev rule "
            "69-kestrova-sensor.rules (README, \"Using a real sensor\") and plug the sensor in again; \"kestrova "
            "--check-sensor\" tells more.");
  Settings().Set(&settings::StationSettings::language, language::kDutchName.toString());
  EXPECT_EQ(Shown("sensor"), "Sensor: geen toegang");
  EXPECT_TRUE(
      tip().startsWith("Sensor: geen toegang\nDe sensor is aangesloten, maar deze gebruiker mag hem niet "
                       "openen. Installeer de udev-regel 69-kestrova-sensor.rules"))
      << tip().toStdString();
  Screenshot("no-access");

  hid_.specs[kSensorPath].openable = true;
  Core().UsbArrival(sensor::kSensorVendorId, sensor::kSensorProductId);
  WaitForTheSensor();
  EXPECT_EQ(Shown("sensor"), "Sensor: meet");
  EXPECT_EQ(tip(), "Sensor: meet");
}

}  // namespace
}  // namespace kestrova::testing
