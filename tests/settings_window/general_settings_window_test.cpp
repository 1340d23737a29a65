#include <QApplication>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/dialogs/dialogs.h"
#include "settings/window/general_settings_window.h"
#include "settings/graph_color.h"

namespace kestrova::settings {
namespace {

// A graph that keeps what it is told; scale changes are recorded.
class FakeGraph : public GraphTarget {
 public:
  int points = 0;
  std::vector<QColor> colors;
  std::vector<std::string> scaleCalls;
  int lineWidth = 1;
  bool stairs = false, dots = false;
  QString title, footer;

  int pointCount() const override { return points; }
  void recolor(const QColor& c) override { std::fill(colors.begin(), colors.end(), c); }
  void setLineWidth(int px) override { lineWidth = px; }
  void setStairs(bool on) override { stairs = on; }
  void setDots(bool on) override { dots = on; }
  void setTitleLine(const QString& t) override { title = t; }
  void setFooterLine(const QString& t) override { footer = t; }
  void applyAutomaticScale() override { scaleCalls.push_back("auto"); }
  void applyFixedLimits(int bottom, int top) override {
    scaleCalls.push_back("fixed " + std::to_string(bottom) + " " + std::to_string(top));
  }
};

class GeneralSettings : public ::testing::Test {
 protected:
  QColor PressureGraphColor() const { return ColorFromValue(settings.Values().pressureGraphColor); }
  QColor TemperatureGraphColor() const { return ColorFromValue(settings.Values().temperatureGraphColor); }

  SettingsModel settings;
  FakeGraph pressure, temperature;
  TForm4 form{settings, pressure, temperature};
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

TEST_F(GeneralSettings, PickedColourRecoloursTheLineAndNewPoints) {
  pressure.colors = {Qt::red, Qt::red};
  form.ColorPickCombo1->setSelectedColor(Qt::blue);
  EXPECT_EQ(pressure.colors, (std::vector<QColor>{Qt::blue, Qt::blue}));
  EXPECT_EQ(PressureGraphColor(), QColor(Qt::blue));
  EXPECT_EQ(TemperatureGraphColor(), QColor(Qt::red)) << "the other graph keeps its colour";
}

TEST_F(GeneralSettings, OtherColoursAskTheColourDialog) {
  platform::RecordingDialogs recorder;
  platform::ScopedDialogs scoped(&recorder);
  recorder.setNextColor(QColor(1, 2, 3));
  QAction* other = form.ColorPickCombo2->menu()->actions().last();
  other->trigger();
  EXPECT_EQ(recorder.lastCall().owner, &form);
  EXPECT_EQ(TemperatureGraphColor(), QColor(1, 2, 3));
  other->trigger();  // cancelled: nothing changes
  EXPECT_EQ(TemperatureGraphColor(), QColor(1, 2, 3));
}

TEST_F(GeneralSettings, AutomaticScaleSwitch) {
  form.CheckBox6->setChecked(true);
  form.CheckBox6Click();  // before the first point
  EXPECT_FALSE(form.IntEdit1->isEnabled());
  EXPECT_FALSE(form.IntEdit2->isEnabled());
  pressure.points = 2;
  form.CheckBox6Click();
  form.CheckBox6->setChecked(false);
  form.CheckBox6Click();
  EXPECT_TRUE(form.IntEdit1->isEnabled());
  EXPECT_EQ(pressure.scaleCalls, (std::vector<std::string>{"fixed 700 1100", "auto", "fixed 700 1100"}))
      << "fixed limits until there is a point; unchecking puts them back";
  EXPECT_TRUE(temperature.scaleCalls.empty());
}

TEST_F(GeneralSettings, FixedLimitsOnCloseOnlyWithoutAutomaticScale) {
  form.IntEdit3->setValue(80);
  form.IntEdit4->setValue(-40);
  form.CheckBox6->setChecked(true);
  form.ApplyFixedLimits();
  EXPECT_TRUE(pressure.scaleCalls.empty()) << "automatic scale keeps the axis";
  EXPECT_EQ(temperature.scaleCalls, (std::vector<std::string>{"fixed 80 -40"}))
      << "the graph applies its own rule to reversed limits";
}

TEST_F(GeneralSettings, GraphLookHandlers) {
  form.SpinEdit3->setValue(4);
  EXPECT_EQ(temperature.lineWidth, 4);
  form.CheckBox2->click();
  EXPECT_TRUE(pressure.stairs);
  form.CheckBox5->click();
  EXPECT_TRUE(temperature.dots);
  form.Edit1->setText("");
  EXPECT_EQ(pressure.title, "") << "an empty title empties the title line";

  platform::SetClock([] { return QDateTime(QDate(2013, 3, 6), QTime(9, 0)); });
  const QString date = QLocale::system().toString(QDate(2013, 3, 6), QLocale::ShortFormat);
  form.Edit3->setText("  Datum:\t");
  EXPECT_EQ(pressure.footer, "Datum: " + date);
  form.Edit4->setText("");
  EXPECT_EQ(temperature.footer, " " + date) << "an empty date text leaves one blank and the date";
  platform::SetClock(nullptr);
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
  EXPECT_EQ(pressure.lineWidth, 2);
}

}  // namespace
}  // namespace kestrova::settings

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
