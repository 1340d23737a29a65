// The settings file against the real windows through the settings model:
// every control comes back after a save and a load, the station's graphs
// follow the file, and the values the controls refuse are handled as the
// controls do.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "language/language.h"
#include "settings/graph_color.h"
#include "station/app/program_windows.h"
#include "tests/support/find_control.h"

namespace kestrova::settings {
namespace {

using kestrova::testing::FindControl;

// The program's windows; the file steps of start-up and close on `folder`.
struct Windows : station::ProgramWindows {
  explicit Windows(const QString& folder) : ProgramWindows(station::StationSeams{}), path(folder + "Kestrova.ini") {}
  void LoadSettings() { settings.LoadFile(path); }
  bool SaveSettings(QString* failed) {
    if (settings.SaveFile(path)) return true;
    *failed = path;
    return false;
  }
  QString path;
};

class SettingsBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    language::SetCurrentLanguage("English");
  }
  QString Folder() const { return dir.path() + "/"; }
  void WriteFile(const QByteArray& bytes) {
    QFile f(Folder() + "Kestrova.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QTemporaryDir dir;
};

TEST_F(SettingsBinding, EveryControlComesBackAfterARestart) {
  StationSettings before;
  {
    Windows w(Folder());
    auto& f4 = w.form4;
    FindControl<QSpinBox>(f4, "SpinEdit1")->setValue(7);
    FindControl<platform::widgets::RadioGroup>(f4, "RadioGroup1")->setItemIndex(5);
    FindControl<platform::widgets::RadioGroup>(f4, "RadioGroup2")->setItemIndex(2);
    FindControl<QCheckBox>(f4, "CheckBox1")->setChecked(false);
    FindControl<QLineEdit>(f4, "Edit1")->setText("Luchtdruk");
    FindControl<QLineEdit>(f4, "Edit2")->setText(QString::fromUtf8("Binnen \u00B0C"));
    FindControl<QLineEdit>(f4, "Edit3")->setText("Dag:");
    FindControl<QLineEdit>(f4, "Edit4")->setText("Dag2:");
    FindControl<platform::widgets::IntEdit>(f4, "IntEdit1")->setValue(950);
    FindControl<platform::widgets::IntEdit>(f4, "IntEdit2")->setValue(1050);
    FindControl<platform::widgets::IntEdit>(f4, "IntEdit3")->setValue(-10);
    FindControl<platform::widgets::IntEdit>(f4, "IntEdit4")->setValue(40);
    FindControl<QCheckBox>(f4, "CheckBox2")->setChecked(true);
    FindControl<QCheckBox>(f4, "CheckBox5")->setChecked(true);
    FindControl<QCheckBox>(f4, "CheckBox7")->setChecked(true);
    FindControl<QSpinBox>(f4, "SpinEdit3")->setValue(4);
    w.settings.Set(&StationSettings::pressureGraphColor, ColorToValue(QColor(0, 128, 255)));
    w.settings.Set(&StationSettings::temperatureGraphColor, ColorToValue(QColor(10, 20, 30)));
    FindControl<QSlider>(w.form1, "Slider1")->setValue(150);
    FindControl<QSlider>(w.form1, "Slider2")->setValue(210);
    FindControl<QRadioButton>(w.form1, "RadioButton2")->setChecked(true);
    w.settings.Set(&StationSettings::listSaveDir, QStringLiteral("/tmp/lists/"));
    w.settings.Set(&StationSettings::pngSaveDir, QStringLiteral("/tmp/pictures/"));
    FindControl<QLineEdit>(w.form2, "EdtFtpHost")->setText("ftp.example.org");
    FindControl<QLineEdit>(w.form2, "edtFtpUser")->setText("station");
    FindControl<QLineEdit>(w.form2, "edtFtpPassword")->setText("s3cr\"et =x");
    FindControl<QLineEdit>(w.form2, "Edit1")->setText("/www/weather");
    FindControl<QLineEdit>(w.form2, "Edit2")->setText("P.png");
    FindControl<QCheckBox>(w.form2, "CheckBox1")->setChecked(true);
    FindControl<QCheckBox>(w.form2, "CheckBox4")->setChecked(true);
    FindControl<platform::widgets::RadioGroup>(w.form2, "RadioGroup1")->setItemIndex(13);
    FindControl<QLineEdit>(w.wunder, "Edit1")->setText("KXYZ123");
    FindControl<QLineEdit>(w.wunder, "Edit2")->setText("wu pass");
    FindControl<QComboBox>(w.wunder, "ComboBox1")->setCurrentIndex(9);
    w.form1.Nederlands1Click();
    before = w.settings.Values();
    EXPECT_EQ(before.averaging, 7);
    EXPECT_EQ(before.ftpUploadInterval, 13);
    EXPECT_EQ(before.wuStationId, "KXYZ123");
    EXPECT_TRUE(before.verticalThermometer);
    QString failed;
    ASSERT_TRUE(w.SaveSettings(&failed)) << failed.toStdString();
  }
  const auto permissions = QFile::permissions(Folder() + "Kestrova.ini");
  EXPECT_EQ(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), 0)
      << "the file holds the passwords: readable by the user alone";
  EXPECT_TRUE(permissions & QFile::WriteOwner);
  language::SetCurrentLanguage("English");
  Windows w(Folder());
  w.LoadSettings();
  EXPECT_TRUE(w.settings.Values() == before);
  EXPECT_EQ(FindControl<QSpinBox>(w.form4, "SpinEdit1")->value(), 7);
  EXPECT_EQ(FindControl<platform::widgets::RadioGroup>(w.form2, "RadioGroup1")->itemIndex(), 13);
  EXPECT_EQ(FindControl<QLineEdit>(w.wunder, "Edit1")->text(), "KXYZ123");
  EXPECT_TRUE(FindControl<QRadioButton>(w.form1, "RadioButton2")->isChecked());
  EXPECT_EQ(language::CurrentLanguage(), "Nederlands");
  EXPECT_EQ(FindControl<QLineEdit>(w.form2, "edtFtpPassword")->text(), "s3cr\"et =x");
}

TEST_F(SettingsBinding, TheGraphsFollowTheFileAtLoad) {
  WriteFile(
      "[General]\r\nPressureGraphWidth=3\r\nPressureGraphStepped=1\r\nPressureGraphDotted=1\r\n"
      "PressureGraphHeader=Druk\r\nPressureDateString=  Dag:  \r\nTemperatureGraphWidth=9\r\n"
      "PressureGraphColor=16711680\r\n");
  Windows w(Folder());
  w.LoadSettings();
  const auto& graph = w.station.PressureGraph();
  EXPECT_EQ(graph.Look().lineWidth, 3);
  EXPECT_TRUE(graph.Look().stairs);
  EXPECT_TRUE(graph.Look().markers);
  EXPECT_EQ(graph.Look().markerSize, QSize(4, 4));
  EXPECT_EQ(graph.Title(), "Druk");
  EXPECT_TRUE(graph.Footer().startsWith("Dag: ")) << graph.Footer().toStdString();
  EXPECT_EQ(graph.Look().color, QColor(0, 0, 255).rgba());
  EXPECT_EQ(w.station.TemperatureGraph().Look().lineWidth, 5) << "the spin edit holds the width within 1..5";
  EXPECT_EQ(ColorFromValue(w.settings.Values().pressureGraphColor), QColor(0, 0, 255))
      << "blue * 65536 + green * 256 + red";
}

TEST_F(SettingsBinding, ValuesTheControlsRefuse) {
  WriteFile(
      "[General]\r\nMeasurementInterval=12\r\nSaveFormat=-1\r\nAveraging=0\r\nPressureImageSize=5000\r\n"
      "[FTP]\r\nUploadInterval=-7\r\nUploadPictures=$FF\r\n[Wunderground]\r\nUploadInterval=12\r\n");
  Windows w(Folder());
  w.LoadSettings();
  EXPECT_EQ(FindControl<platform::widgets::RadioGroup>(w.form4, "RadioGroup1")->itemIndex(), 9)
      << "a radio group moves a value to the nearer end";
  EXPECT_EQ(FindControl<platform::widgets::RadioGroup>(w.form4, "RadioGroup2")->itemIndex(), -1) << "nothing selected";
  EXPECT_EQ(FindControl<QSpinBox>(w.form4, "SpinEdit1")->value(), 1);
  EXPECT_EQ(FindControl<QSlider>(w.form1, "Slider1")->value(), 290);
  EXPECT_EQ(FindControl<platform::widgets::RadioGroup>(w.form2, "RadioGroup1")->itemIndex(), -1);
  EXPECT_TRUE(FindControl<QCheckBox>(w.form2, "CheckBox1")->isChecked() &&
              FindControl<QCheckBox>(w.form2, "CheckBox4")->isChecked())
      << "bits 0..3 of $FF";
  EXPECT_EQ(FindControl<QComboBox>(w.wunder, "ComboBox1")->currentIndex(), -1) << "out of range selects nothing";
}

TEST_F(SettingsBinding, MissingFileGivesTheTableDefaults) {
  Windows w(Folder());
  w.LoadSettings();
  EXPECT_EQ(FindControl<QSpinBox>(w.form4, "SpinEdit1")->value(), 5)
      << "the file's default, not the control's built-in 1";
  EXPECT_TRUE(FindControl<QCheckBox>(w.form4, "CheckBox1")->isChecked());
  EXPECT_EQ(FindControl<platform::widgets::RadioGroup>(w.form2, "RadioGroup1")->itemIndex(), 7);
  EXPECT_EQ(FindControl<QSlider>(w.form1, "Slider1")->value(), 275);
  EXPECT_FALSE(QFile::exists(Folder() + "Kestrova.ini")) << "reading creates nothing";
}

TEST_F(SettingsBinding, UnwritableFileAbandonsTheClose) {
  Windows w(Folder() + "not-a-folder/");
  QFile blocker(Folder() + "not-a-folder");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
  blocker.close();
  QString failed;
  EXPECT_FALSE(w.SaveSettings(&failed));
  EXPECT_EQ(failed, Folder() + "not-a-folder/Kestrova.ini");
}

}  // namespace
}  // namespace kestrova::settings

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
