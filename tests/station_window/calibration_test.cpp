// Calibration... and Hardware information... on the real windows.
#include <QThread>
#include <QTimer>

#include "station/calibration/device_info.h"
#include "tests/station_window/station_fixture.h"

namespace kestrova::testing {
namespace {

using platform::MessageIcon;
using platform::RecordingDialogs;

class Calibration : public StationWindowTest {
 protected:
  // Runs the command; `edit` works on the dialog while it is open, then OK.
  void Calibrate(const std::function<void(station::TForm3&)>& edit = {}) {
    QTimer::singleShot(0, [this, edit] {
      auto& dialog = windows_->form3;
      shownPressure = FindControl<platform::widgets::FloatEdit>(dialog, "FloatEdit1")->text();
      if (edit) edit(dialog);
      FindControl<QPushButton>(dialog, "BitBtn1")->click();
    });
    Form1().Calibration1Click();
    WaitForTheSensor();
  }
  int WritesSent() const {
    return static_cast<int>(
        std::count_if(hid_.sent.begin(), hid_.sent.end(), [](const Report& r) { return r[2] == 0x85; }));
  }
  QString shownPressure;
};

TEST_F(Calibration, NoSensorSaysSoInTheLanguage) {
  const struct {
    const char* language;
    const char* text;
    const char* caption;
  } cases[] = {
      {"English", "Can not set calibration", "No sensor connected"},
      {"Nederlands", "Kan sensor niet calibreren", "Sensor niet aangesloten"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    WriteSettings(QuickSettings(QByteArray("Language=") + c.language + "\r\n"));
    Start();
    dialogs_.Clear();
    Form1().Calibration1Click();
    ASSERT_EQ(dialogs_.Calls().size(), 1);
    EXPECT_EQ(dialogs_.LastCall().text, c.text);
    EXPECT_EQ(dialogs_.LastCall().caption, c.caption);
    EXPECT_EQ(dialogs_.LastCall().icon, MessageIcon::Error);
    EXPECT_EQ(dialogs_.LastCall().owner, &Form1());
    windows_.reset();
  }
}

TEST_F(Calibration, ChangedOffsetsGoToTheSensor) {
  AddSensor();
  WriteSettings(QuickSettings());
  Start();
  dialogs_.Clear();

  Calibrate();  // OK without a change
  EXPECT_EQ(WritesSent(), 0) << "nothing is sent when nothing changed";

  Calibrate([](station::TForm3& d) { FindControl<platform::widgets::FloatEdit>(d, "FloatEdit1")->setText("1.03"); });
  EXPECT_EQ(model_->Offsets(), (sim::OffsetCodes{0x10, 0x00}));
  EXPECT_EQ(Core().Offsets().pressure, 1.0);
  Calibrate([](station::TForm3& d) { FindControl<platform::widgets::FloatEdit>(d, "FloatEdit1")->setText("-7.9"); });
  EXPECT_EQ(shownPressure, "1") << "the dialog shows the stored value the next time";
  EXPECT_EQ(model_->Offsets().pressure, 0x82) << "-7.9 parsed in extended precision is accepted";
  Calibrate();
  EXPECT_EQ(shownPressure, "-7.875");
  EXPECT_EQ(WritesSent(), 2);
  EXPECT_TRUE(dialogs_.Calls().isEmpty());
}

// OK pressed while a reading waits for the sensor: the offsets are written
// once the reading is over; a write the sensor does not take is told.
TEST_F(Calibration, OffsetsChangedDuringAReadingAreWrittenOrTheWindowSaysSo) {
  AddSensor();
  WriteSettings(QuickSettings("Averaging=10\r\n"));
  Start();
  dialogs_.Clear();
  // A slow sensor: every command takes 20 ms, so a reading of ten takes long
  // enough for the dialog to come and go inside it.
  onCommand_ = [] { QThread::msleep(20); };
  now_ = At(6, 9, 5, 0);
  ticks_.Fire();
  ASSERT_TRUE(Core().SensorBusy()) << "the reading goes on beside the window";
  Calibrate([](station::TForm3& d) { FindControl<platform::widgets::FloatEdit>(d, "FloatEdit1")->setText("2"); });
  EXPECT_EQ(model_->Offsets().pressure, 0x20) << "written after the reading";
  EXPECT_EQ(DataRows(), 1) << "and the reading was kept";
  EXPECT_TRUE(dialogs_.Calls().isEmpty());

  // The sensor is gone by the time the write comes: the window says so.
  onCommand_ = {};
  hid_.specs[kSensorPath].goneAfter = 0;
  Calibrate([](station::TForm3& d) { FindControl<platform::widgets::FloatEdit>(d, "FloatEdit1")->setText("3"); });
  ASSERT_EQ(dialogs_.Calls().size(), 1);
  EXPECT_EQ(dialogs_.LastCall().text, "The offsets could not be written to the sensor");
  EXPECT_EQ(dialogs_.LastCall().icon, MessageIcon::Error);
}

TEST_F(Calibration, RefusedValues) {
  AddSensor();
  WriteSettings(QuickSettings("Language=Nederlands\r\n"));
  Start();
  for (const char* text : {"-7.95", "8.5", "abc"}) {
    SCOPED_TRACE(text);
    dialogs_.Clear();
    Calibrate(
        [text](station::TForm3& d) { FindControl<platform::widgets::FloatEdit>(d, "FloatEdit2")->setText(text); });
    ASSERT_EQ(dialogs_.Calls().size(), 1);
    EXPECT_EQ(dialogs_.LastCall().text, "Value must be between -7.9 and +8") << "English also in Dutch";
    EXPECT_EQ(dialogs_.LastCall().caption, "Error");
  }
  EXPECT_EQ(WritesSent(), 0);
  EXPECT_EQ(model_->Offsets(), (sim::OffsetCodes{}));
}

TEST_F(Calibration, TimerGetsItsStateBack) {
  AddSensor();
  WriteSettings(QuickSettings());
  Start();
  ASSERT_TRUE(ticks_.Armed());
  bool activeDuring = true;
  Calibrate([&](station::TForm3&) { activeDuring = ticks_.Armed(); });
  EXPECT_FALSE(activeDuring) << "no measurement while the dialog is open";
  EXPECT_TRUE(ticks_.Armed());
  ticks_.Disarm();
  Calibrate();
  EXPECT_FALSE(ticks_.Armed()) << "a timer that was off stays off";
}

TEST(DeviceInfo, VersionAndText) {
  const struct {
    std::uint16_t version;
    const char* text;
  } versions[] = {
      {0x0105, "1.05"}, {0x0110, "1.16"}, {0x0001, "0.01"}, {0x0A00, "10.00"}, {0, "0.00"},
  };
  for (const auto& v : versions) EXPECT_EQ(station::VersionText(v.version), v.text);
  EXPECT_EQ(station::DeviceInfoText("X", 0x0102, "M", "S", language::Language::English),
            "Device: X 1.02\r\rManufacturer: M\r\rSerial Number: S");
  EXPECT_EQ(station::DeviceInfoText("X", 0x0102, "M", "S", language::Language::Dutch),
            "Apparaat: X 1.02\r\rProducent: M\r\rSerienummer: S");
}

TEST_F(Calibration, HardwareInformation) {
  WriteSettings(QuickSettings());
  Start();
  dialogs_.Clear();
  Form1().Hardwareinformation1Click();
  EXPECT_EQ(dialogs_.LastCall().text, "No information available");
  EXPECT_EQ(dialogs_.LastCall().caption, "No sensor connected");
  windows_.reset();

  AddSensor();
  Start();
  dialogs_.Clear();
  Form1().Hardwareinformation1Click();
  WaitForTheSensor();
  ASSERT_EQ(dialogs_.Calls().size(), 1);
  EXPECT_EQ(dialogs_.LastCall().caption, "Device info");
  EXPECT_EQ(dialogs_.LastCall().icon, MessageIcon::Information);
  EXPECT_EQ(dialogs_.LastCall().text, "Device:  1.00\r\rManufacturer: \r\rSerial Number: ");
}

}  // namespace
}  // namespace kestrova::testing

namespace kestrova::testing {
namespace {

class Language : public StationWindowTest {};

TEST_F(Language, SwitchingRelabelsTheWindows) {
  AddSensor();
  WriteSettings(QuickSettings());
  Start();
  auto header = [this](int column) {
    return FindControl<QTableView>(Form1(), "StringGrid1")->model()->headerData(column, Qt::Horizontal).toString();
  };
  EXPECT_EQ(header(1), "Date/Time");
  Form1().Nederlands1Click();
  EXPECT_EQ(header(1), "Datum/Tijd");
  EXPECT_EQ(FindControl<QTabWidget>(Form1(), "PageControl1")->tabText(1), "Lijst");
  EXPECT_EQ(FindControl<QAction>(Form1(), "EraseList1")->text(), "Lijst wissen");
  EXPECT_EQ(windows_->form4.windowTitle(), "Meet gegevens");
  EXPECT_EQ(FindControl<QLineEdit>(windows_->form2, "Edit2")->text(), "Druk.png");
  Form1().Options1Click();
  EXPECT_TRUE(FindControl<QAction>(Form1(), "Nederlands1")->isChecked());
  Form1().Engels1Click();
  EXPECT_EQ(header(3), QString::fromUtf8("Temperature (\u00B0C.)"));
  EXPECT_EQ(FindControl<QTabWidget>(Form1(), "PageControl1")->tabText(1), "List");
}

}  // namespace
}  // namespace kestrova::testing
