#include <QApplication>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dialogs/dialogs.h"
#include "settings/window/general_settings_window.h"
#include "settings/graph_color.h"
#include "station/core/graph_settings.h"

namespace kestrova::settings {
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
  EXPECT_EQ(form.RadioGroup1->itemIndex(), 1);
  EXPECT_EQ(form.RadioGroup1->count(), 10);
  EXPECT_EQ(form.RadioGroup2->itemIndex(), 0);
  EXPECT_EQ(form.SpinEdit1->value(), 1);
  EXPECT_EQ(form.IntEdit1->value(), 700);
  EXPECT_EQ(form.IntEdit2->value(), 1100);
  EXPECT_EQ(form.IntEdit3->value(), -40);
  EXPECT_EQ(form.IntEdit4->value(), 80);
  EXPECT_EQ(form.Edit2->text(), QString::fromUtf8("Sensor Temperature (\u00B0C.)"));
  EXPECT_EQ(form.findChild<QWidget*>("IntEdit4"), form.IntEdit4) << "controls carry their names";
}

TEST_F(GeneralSettings, PickedColourRecoloursTheLine) {
  AddPoints(2);
  form.ColorPickCombo1->setSelectedColor(Qt::blue);
  EXPECT_EQ(pressure.Look().color, QColor(Qt::blue).rgba());
  EXPECT_EQ(PressureGraphColor(), QColor(Qt::blue));
  EXPECT_EQ(TemperatureGraphColor(), QColor(Qt::red)) << "the other graph keeps its colour";
  EXPECT_EQ(temperature.Look().color, QColor(Qt::red).rgba());
}

TEST_F(GeneralSettings, OtherColoursAskTheColourDialog) {
  platform::RecordingDialogs recorder;
  platform::ScopedDialogs scoped(&recorder);
  recorder.SetNextColor(QColor(1, 2, 3));
  QAction* other = form.ColorPickCombo2->menu()->actions().last();
  other->trigger();
  EXPECT_EQ(recorder.LastCall().owner, &form);
  EXPECT_EQ(TemperatureGraphColor(), QColor(1, 2, 3));
  other->trigger();  // cancelled: nothing changes
  EXPECT_EQ(TemperatureGraphColor(), QColor(1, 2, 3));
}

TEST_F(GeneralSettings, AutomaticScaleSwitch) {
  form.CheckBox6->setChecked(true);  // before the first point: the fixed limits
  EXPECT_FALSE(form.IntEdit1->isEnabled());
  EXPECT_FALSE(form.IntEdit2->isEnabled());
  EXPECT_DOUBLE_EQ(pressure.AxisMinimum(), 700);
  EXPECT_DOUBLE_EQ(pressure.AxisMaximum(), 1100);
  AddPoints(2);
  form.CheckBox6->setChecked(false);
  form.CheckBox6->setChecked(true);
  EXPECT_DOUBLE_EQ(pressure.AxisMinimum(), 1012) << "with points: one unit around them";
  EXPECT_DOUBLE_EQ(pressure.AxisMaximum(), 1015);
  form.CheckBox6->setChecked(false);
  EXPECT_TRUE(form.IntEdit1->isEnabled());
  EXPECT_DOUBLE_EQ(pressure.AxisMinimum(), 700) << "unchecking puts the fixed limits back";
  EXPECT_DOUBLE_EQ(pressure.AxisMaximum(), 1100);
  EXPECT_DOUBLE_EQ(temperature.AxisMinimum(), -50) << "the other graph is left alone";
}

TEST_F(GeneralSettings, FixedLimitsOnCloseOnlyWithoutAutomaticScale) {
  pressure.SetDesignRange(0, 10);
  temperature.SetDesignRange(0, 10);
  form.CheckBox6->setChecked(true);
  pressure.SetDesignRange(0, 10);
  // Typed limits wait for the window to close: 1000, then 1050, one key at a
  // time, would go through the axis rule at every step.
  form.IntEdit3->setValue(5);
  form.IntEdit4->setValue(8);
  EXPECT_DOUBLE_EQ(temperature.AxisMinimum(), 0);
  graphs.ApplyFixedLimits();
  EXPECT_DOUBLE_EQ(pressure.AxisMaximum(), 10) << "automatic scale keeps the axis";
  EXPECT_DOUBLE_EQ(temperature.AxisMinimum(), 5);
  EXPECT_DOUBLE_EQ(temperature.AxisMaximum(), 8);
  form.IntEdit3->setValue(80);
  form.IntEdit4->setValue(-40);
  graphs.ApplyFixedLimits();
  EXPECT_DOUBLE_EQ(temperature.AxisMinimum(), 5) << "reversed limits are not applied";
}

TEST_F(GeneralSettings, GraphLookFollowsTheControls) {
  form.SpinEdit3->setValue(4);
  EXPECT_EQ(temperature.Look().lineWidth, 4);
  form.CheckBox2->click();
  EXPECT_TRUE(pressure.Look().stairs);
  form.CheckBox5->click();
  EXPECT_TRUE(temperature.Look().markers);
  form.Edit1->setText("");
  EXPECT_EQ(pressure.Title(), "") << "an empty title empties the title line";

  const QString date = QLocale::system().toString(QDate(2013, 3, 6), QLocale::ShortFormat);
  form.Edit3->setText("  Datum:\t");
  EXPECT_EQ(pressure.Footer(), "Datum: " + date);
  form.Edit4->setText("");
  EXPECT_EQ(temperature.Footer(), " " + date) << "an empty date text leaves one blank and the date";
}

TEST_F(GeneralSettings, KeyFilters) {
  form.IntEdit1->setText("");
  form.IntEdit1->setFocus();
  QTest::keyClicks(form.IntEdit1, "-1a2+.x");
  EXPECT_EQ(form.IntEdit1->text(), "-12+") << "letters and points are refused";
  EXPECT_EQ(form.IntEdit1->value(), 0) << "a text that is no number reads as 0";
  QTest::keyClick(form.IntEdit1, Qt::Key_Backspace);
  EXPECT_EQ(form.IntEdit1->value(), -12);

  QTest::keyClicks(form.SpinEdit2, "5");
  EXPECT_EQ(form.SpinEdit2->value(), 1) << "typing into a line-width edit does nothing";
  QTest::keyClick(form.SpinEdit2, Qt::Key_Up);
  EXPECT_EQ(form.SpinEdit2->value(), 2) << "the arrows still work";
  EXPECT_EQ(pressure.Look().lineWidth, 2);
}

}  // namespace
}  // namespace kestrova::settings

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
