#include "settings/window/general_settings_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/dialogs/dialogs.h"
#include "settings/graph_color.h"
#include "station/core/graph_settings.h"
#include "tests/support/find_control.h"

namespace kestrova::settings {
using kestrova::testing::FindControl;
namespace {

// The window edits the settings; the graphs of the station follow them.
class GeneralSettings : public ::testing::Test {
 protected:
  QColor PressureGraphColor() const { return ColorFromValue(settings.Values().pressureGraphColor); }
  QColor TemperatureGraphColor() const { return ColorFromValue(settings.Values().temperatureGraphColor); }
  void AddPoints(int n) {
    for (int i = 0; i < n; ++i) record.Add({QDateTime(QDate(2013, 3, 6), QTime(9, 0, i)), 1013.0 + i, 20.0 + i});
  }

  SettingsModel settings;
  station::DayRecord record;
  station::GraphModel pressure{record, station::Quantity::Pressure};
  station::GraphModel temperature{record, station::Quantity::Temperature};
  station::GraphSettings graphs{settings, pressure, temperature, [] { return QDate(2013, 3, 6); }};
  TForm4 form{settings};
};

TEST_F(GeneralSettings, BuiltInValues) {
  EXPECT_EQ(form.windowTitle(), "Measurement data");
  EXPECT_EQ(FindControl<platform::widgets::RadioGroup>(form, "RadioGroup1")->itemIndex(), 1);
  EXPECT_EQ(FindControl<platform::widgets::RadioGroup>(form, "RadioGroup1")->count(), 10);
  EXPECT_EQ(FindControl<platform::widgets::RadioGroup>(form, "RadioGroup2")->itemIndex(), 0);
  EXPECT_EQ(FindControl<QSpinBox>(form, "SpinEdit1")->value(), 1);
  EXPECT_EQ(FindControl<platform::widgets::IntEdit>(form, "IntEdit1")->value(), 700);
  EXPECT_EQ(FindControl<platform::widgets::IntEdit>(form, "IntEdit2")->value(), 1100);
  EXPECT_EQ(FindControl<platform::widgets::IntEdit>(form, "IntEdit3")->value(), -40);
  EXPECT_EQ(FindControl<platform::widgets::IntEdit>(form, "IntEdit4")->value(), 80);
  EXPECT_EQ(FindControl<QLineEdit>(form, "Edit2")->text(), QString::fromUtf8("Sensor Temperature (\u00B0C.)"));
}

TEST_F(GeneralSettings, PickedColourRecoloursTheLine) {
  AddPoints(2);
  FindControl<platform::widgets::ColorPickCombo>(form, "ColorPickCombo1")->setSelectedColor(Qt::blue);
  EXPECT_EQ(pressure.Look().color, QColor(Qt::blue).rgba());
  EXPECT_EQ(PressureGraphColor(), QColor(Qt::blue));
  EXPECT_EQ(TemperatureGraphColor(), QColor(Qt::red)) << "the other graph keeps its colour";
  EXPECT_EQ(temperature.Look().color, QColor(Qt::red).rgba());
}

TEST_F(GeneralSettings, OtherColoursAskTheColourDialog) {
  platform::RecordingDialogs recorder;
  platform::ScopedDialogs scoped(&recorder);
  recorder.SetNextColor(QColor(1, 2, 3));
  QAction* other = FindControl<platform::widgets::ColorPickCombo>(form, "ColorPickCombo2")->menu()->actions().last();
  other->trigger();
  EXPECT_EQ(recorder.LastCall().owner, &form);
  EXPECT_EQ(TemperatureGraphColor(), QColor(1, 2, 3));
  other->trigger();  // cancelled: nothing changes
  EXPECT_EQ(TemperatureGraphColor(), QColor(1, 2, 3));
}

TEST_F(GeneralSettings, AutomaticScaleSwitch) {
  auto* pressureAutoScaleBox = FindControl<QCheckBox>(form, "CheckBox6");
  pressureAutoScaleBox->setChecked(true);  // before the first point: the fixed limits
  EXPECT_FALSE(FindControl<platform::widgets::IntEdit>(form, "IntEdit1")->isEnabled());
  EXPECT_FALSE(FindControl<platform::widgets::IntEdit>(form, "IntEdit2")->isEnabled());
  EXPECT_DOUBLE_EQ(pressure.AxisMinimum(), 700);
  EXPECT_DOUBLE_EQ(pressure.AxisMaximum(), 1100);
  AddPoints(2);
  pressureAutoScaleBox->setChecked(false);
  pressureAutoScaleBox->setChecked(true);
  EXPECT_DOUBLE_EQ(pressure.AxisMinimum(), 1012) << "with points: one unit around them";
  EXPECT_DOUBLE_EQ(pressure.AxisMaximum(), 1015);
  pressureAutoScaleBox->setChecked(false);
  EXPECT_TRUE(FindControl<platform::widgets::IntEdit>(form, "IntEdit1")->isEnabled());
  EXPECT_DOUBLE_EQ(pressure.AxisMinimum(), 700) << "unchecking puts the fixed limits back";
  EXPECT_DOUBLE_EQ(pressure.AxisMaximum(), 1100);
  EXPECT_DOUBLE_EQ(temperature.AxisMinimum(), -50) << "the other graph is left alone";
}

TEST_F(GeneralSettings, FixedLimitsOnCloseOnlyWithoutAutomaticScale) {
  pressure.SetDesignRange(0, 10);
  temperature.SetDesignRange(0, 10);
  FindControl<QCheckBox>(form, "CheckBox6")->setChecked(true);
  pressure.SetDesignRange(0, 10);
  // Typed limits wait for the window to close: 1000, then 1050, one key at a
  // time, would go through the axis rule at every step.
  FindControl<platform::widgets::IntEdit>(form, "IntEdit3")->setValue(5);
  FindControl<platform::widgets::IntEdit>(form, "IntEdit4")->setValue(8);
  EXPECT_DOUBLE_EQ(temperature.AxisMinimum(), 0);
  graphs.ApplyFixedLimits();
  EXPECT_DOUBLE_EQ(pressure.AxisMaximum(), 10) << "automatic scale keeps the axis";
  EXPECT_DOUBLE_EQ(temperature.AxisMinimum(), 5);
  EXPECT_DOUBLE_EQ(temperature.AxisMaximum(), 8);
  FindControl<platform::widgets::IntEdit>(form, "IntEdit3")->setValue(80);
  FindControl<platform::widgets::IntEdit>(form, "IntEdit4")->setValue(-40);
  graphs.ApplyFixedLimits();
  EXPECT_DOUBLE_EQ(temperature.AxisMinimum(), 5) << "reversed limits are not applied";
}

TEST_F(GeneralSettings, GraphLookFollowsTheControls) {
  FindControl<QSpinBox>(form, "SpinEdit3")->setValue(4);
  EXPECT_EQ(temperature.Look().lineWidth, 4);
  FindControl<QCheckBox>(form, "CheckBox2")->click();
  EXPECT_TRUE(pressure.Look().stairs);
  FindControl<QCheckBox>(form, "CheckBox5")->click();
  EXPECT_TRUE(temperature.Look().markers);
  FindControl<QLineEdit>(form, "Edit1")->setText("");
  EXPECT_EQ(pressure.Title(), "") << "an empty title empties the title line";

  const QString date = QLocale::system().toString(QDate(2013, 3, 6), QLocale::ShortFormat);
  FindControl<QLineEdit>(form, "Edit3")->setText("  Datum:\t");
  EXPECT_EQ(pressure.Footer(), "Datum: " + date);
  FindControl<QLineEdit>(form, "Edit4")->setText("");
  EXPECT_EQ(temperature.Footer(), " " + date) << "an empty date text leaves one blank and the date";
}

TEST_F(GeneralSettings, KeyFilters) {
  auto* pressureBottomEdit = FindControl<platform::widgets::IntEdit>(form, "IntEdit1");
  pressureBottomEdit->setText("");
  pressureBottomEdit->setFocus();
  QTest::keyClicks(pressureBottomEdit, "-1a2+.x");
  EXPECT_EQ(pressureBottomEdit->text(), "-12+") << "letters and points are refused";
  EXPECT_EQ(pressureBottomEdit->value(), 0) << "a text that is no number reads as 0";
  QTest::keyClick(pressureBottomEdit, Qt::Key_Backspace);
  EXPECT_EQ(pressureBottomEdit->value(), -12);

  auto* pressureWidthSpin = FindControl<QSpinBox>(form, "SpinEdit2");
  QTest::keyClicks(pressureWidthSpin, "5");
  EXPECT_EQ(pressureWidthSpin->value(), 1) << "typing into a line-width edit does nothing";
  QTest::keyClick(pressureWidthSpin, Qt::Key_Up);
  EXPECT_EQ(pressureWidthSpin->value(), 2) << "the arrows still work";
  EXPECT_EQ(pressure.Look().lineWidth, 2);
}

}  // namespace
}  // namespace kestrova::settings

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
