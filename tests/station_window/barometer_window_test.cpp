// The barometer on the windows: the panel on the Instruments page says which
// pressure it shows, the tendency and the forecast, in both languages; the
// Barometer window sets the section and refuses what the station would not
// take. With KESTROVA_SCREENSHOTS naming a folder, the main window with an
// altitude set is saved there as a picture to look at.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "station/instruments/angular_gauge.h"
#include "tests/station_window/station_fixture.h"

namespace kestrova::testing {
namespace {

class BarometerWindows : public StationWindowTest {};

TEST_F(BarometerWindows, ThePanelSaysWhichPressureTheTendencyAndTheForecast) {
  AddSensor();
  WriteSettings(QuickSettings() +
                "[Barometer]\r\nAltitude=300\r\nShow=sealevel\r\nTemperatureSource=fixed\r\n"
                "FixedTemperature=12\r\nFallAlarm=1\r\n");
  Start();
  auto* panel = FindControl<QLabel>(Form1(), "BarometerPanel");
  ASSERT_NE(panel, nullptr);
  // A falling pressure over three and a half hours, one measurement every 5 minutes.
  for (int minute = 0; minute <= 210; minute += 5) {
    SetTruth(1010.0 - 1.2 * minute / 60.0, 20.0);
    TickAt(At(6, 9, 0, 0).addSecs(minute * 60));
  }
  const QString english = panel->text();
  EXPECT_TRUE(english.contains("Sea-level pressure (QFF): ")) << english.toStdString();
  EXPECT_TRUE(english.contains("Station pressure (QFE): ")) << english.toStdString();
  EXPECT_TRUE(english.contains("Tendency: Falling quickly, -3.6 hPa in 3 hours")) << english.toStdString();
  EXPECT_TRUE(english.contains("(WMO 7: Decreasing")) << english.toStdString();
  EXPECT_TRUE(english.contains("Forecast (Zambretti ")) << english.toStdString();
  EXPECT_TRUE(english.contains("Alarm: Pressure falling quickly")) << english.toStdString();

  Form1().Nederlands1Click();
  QCoreApplication::processEvents();
  const QString dutch = panel->text();
  EXPECT_TRUE(dutch.contains("Luchtdruk op zeeniveau (QFF): ")) << dutch.toStdString();
  EXPECT_TRUE(dutch.contains("Tendens: Snel dalend, -3,6 hPa in 3 uur") ||
              dutch.contains("Tendens: Snel dalend, -3.6 hPa in 3 uur"))
      << dutch.toStdString();
  EXPECT_TRUE(dutch.contains("Verwachting (Zambretti ")) << dutch.toStdString();
  Form1().Engels1Click();
  QCoreApplication::processEvents();

  const QByteArray folder = qgetenv("KESTROVA_SCREENSHOTS");
  if (!folder.isEmpty()) {
    FindControl<QTabWidget>(Form1(), "PageControl1")->setCurrentIndex(2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Form1().grab().save(QString::fromLocal8Bit(folder) + "/barometer-main-window.png"));
    windows_->barometer.LoadSettings(Core().Barometer().Section());
    windows_->barometer.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(windows_->barometer.grab().save(QString::fromLocal8Bit(folder) + "/barometer-window.png"));
    windows_->barometer.hide();
  }
}

TEST_F(BarometerWindows, TheWindowSetsTheSectionAndRefusesWhatCannotBeTaken) {
  AddSensor();
  WriteSettings(QuickSettings());
  Start();
  station::BarometerWindow& window = windows_->barometer;
  window.LoadSettings(Core().Barometer().Section());
  FindControl<QDoubleSpinBox>(window, "SpinAltitude")->setValue(812.5);
  FindControl<QComboBox>(window, "ComboBox1")->setCurrentIndex(1);  // the altimeter setting
  FindControl<QComboBox>(window, "ComboBox4")->setCurrentIndex(3);  // inHg
  FindControl<QLineEdit>(window, "EditCommand")->setText("logger -t kestrova");

  // "Very rapidly" no larger than "quickly": refused, nothing set.
  FindControl<QDoubleSpinBox>(window, "SpinFallQuickly")->setValue(6.0);
  window.done(QDialog::Accepted);
  EXPECT_EQ(dialogs_.LastCall().text.toStdString(),
            "The fall for \"very rapidly\" must be larger than the one for \"quickly\", and at most 50 hPa.");
  EXPECT_EQ(Core().Barometer().Section(), station::BarometerSection{});

  FindControl<QDoubleSpinBox>(window, "SpinFallQuickly")->setValue(3.0);
  window.done(QDialog::Accepted);
  const station::BarometerSection& set = Core().Barometer().Section();
  EXPECT_EQ(set.altitudeM, 812.5);
  EXPECT_EQ(set.show, barometry::PressureKind::Altimeter);
  EXPECT_EQ(set.pressureUnit, barometry::PressureUnit::InHg);
  EXPECT_EQ(set.alarms.fallQuicklyHpa, 3.0);
  EXPECT_EQ(set.alarmCommand, "logger -t kestrova");

  // Closed any way (Esc included), it keeps what it shows, as the station's
  // own windows do.
  window.LoadSettings(set);
  FindControl<QDoubleSpinBox>(window, "SpinAltitude")->setValue(10);
  window.done(QDialog::Rejected);
  EXPECT_EQ(Core().Barometer().Section().altitudeM, 10);
}

// The dial leads with the sea-level pressure in inHg and names it; when the
// sensor is pulled out, the instruments fade with the age of their values.
// With KESTROVA_SCREENSHOTS naming a folder, the Instruments page is saved
// there, current and stale.
TEST_F(BarometerWindows, TheInstrumentsLeadWithThePressureChosenAndFadeWhenTheSensorIsGone) {
  AddSensor();
  WriteSettings(QuickSettings() +
                "[Barometer]\r\nAltitude=300\r\nShow=sealevel\r\nTemperatureSource=fixed\r\n"
                "FixedTemperature=12\r\nPressureUnit=inHg\r\n");
  Start();
  TickAt(At(6, 9, 0, 0));
  auto* dial = FindControl<station::instruments::AngularGauge>(Form1(), "Pressure");
  ASSERT_NE(dial, nullptr);
  EXPECT_EQ(dial->face().unit, "QFF inHg");
  EXPECT_TRUE(dial->caption().endsWith(" inHg.")) << dial->caption().toStdString();
  EXPECT_FALSE(dial->face().stale);
  const QByteArray folder = qgetenv("KESTROVA_SCREENSHOTS");
  const auto save = [&](const char* name) {
    if (folder.isEmpty()) return;
    FindControl<QTabWidget>(Form1(), "PageControl1")->setCurrentIndex(2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Form1().grab().save(QString::fromLocal8Bit(folder) + "/" + name));
  };
  save("instruments-current.png");

  Core().UsbRemoval(sensor::kSensorVendorId, sensor::kSensorProductId);
  now_ = At(6, 9, 2, 0);
  Core().Freshness().Check();
  QCoreApplication::processEvents();
  EXPECT_TRUE(dial->face().stale);
  EXPECT_EQ(dial->face().note, "2 min ago");
  save("instruments-stale.png");
}

}  // namespace
}  // namespace kestrova::testing
