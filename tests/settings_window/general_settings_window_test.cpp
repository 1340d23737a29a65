#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "clock.h"
#include "general_settings_window.h"

namespace kestrova::settings {
namespace {

// A graph that keeps what it is told and refuses axis steps as a chart does.
class FakeGraph : public GraphTarget {
 public:
  std::vector<double> values;
  std::vector<QColor> colors;
  double axisMin = 700, axisMax = 1100;
  int lineWidth = 1;
  bool stairs = false, dots = false;
  QString title, footer;

  int pointCount() const override { return static_cast<int>(values.size()); }
  double minValue() const override { return *std::min_element(values.begin(), values.end()); }
  double maxValue() const override { return *std::max_element(values.begin(), values.end()); }
  bool setAxisMinimum(double v) override {
    if (v > axisMax) return false;
    axisMin = v;
    return true;
  }
  bool setAxisMaximum(double v) override {
    if (v < axisMin) return false;
    axisMax = v;
    return true;
  }
  void recolor(const QColor& c) override { std::fill(colors.begin(), colors.end(), c); }
  void setLineWidth(int px) override { lineWidth = px; }
  void setStairs(bool on) override { stairs = on; }
  void setDots(bool on) override { dots = on; }
  void setTitleLine(const QString& t) override { title = t; }
  void setFooterLine(const QString& t) override { footer = t; }
};

class GeneralSettings : public ::testing::Test {
 protected:
  FakeGraph pressure, temperature;
  TForm4 form{pressure, temperature};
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
  pressure.values = {1010, 1011};
  pressure.colors = {Qt::red, Qt::red};
  form.ColorPickCombo1->setSelectedColor(Qt::blue);
  EXPECT_EQ(pressure.colors, (std::vector<QColor>{Qt::blue, Qt::blue}));
  EXPECT_EQ(form.PressureGraphColor, QColor(Qt::blue));
  EXPECT_EQ(form.TemperatureGraphColor, QColor(Qt::red)) << "the other graph keeps its colour";
}

TEST_F(GeneralSettings, AutomaticScale) {
  // Checked before the first point: the fixed limits stay.
  pressure.axisMin = 800;
  pressure.axisMax = 900;
  form.CheckBox6->setChecked(true);
  form.CheckBox6Click();
  EXPECT_FALSE(form.IntEdit1->isEnabled());
  EXPECT_EQ(pressure.axisMin, 700);
  EXPECT_EQ(pressure.axisMax, 1100);

  pressure.values = {1012.4, 1015.1};
  form.CheckBox6Click();
  EXPECT_DOUBLE_EQ(pressure.axisMin, 1011.4);
  EXPECT_DOUBLE_EQ(pressure.axisMax, 1016.1);

  form.CheckBox6->setChecked(false);
  form.CheckBox6Click();
  EXPECT_TRUE(form.IntEdit1->isEnabled());
  EXPECT_EQ(pressure.axisMin, 700) << "unchecking puts the fixed limits back";
  EXPECT_EQ(pressure.axisMax, 1100);
}

TEST_F(GeneralSettings, FixedLimitsOnClose) {
  const struct { const char* name; int bottom, top; double min, max; } cases[] = {
      {"reversed limits change nothing", 1100, 700, 700, 1100},
      {"equal limits change nothing", 900, 900, 700, 1100},
      {"a minimum above the maximum is refused and ends the change", 1150, 1200, 700, 1100},
      {"limits inside the range apply", 950, 1050, 950, 1050},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pressure.axisMin = 700;
    pressure.axisMax = 1100;
    form.IntEdit1->setValue(c.bottom);
    form.IntEdit2->setValue(c.top);
    form.ApplyFixedLimits();
    EXPECT_EQ(pressure.axisMin, c.min);
    EXPECT_EQ(pressure.axisMax, c.max);
  }
  form.CheckBox6->setChecked(true);
  form.IntEdit1->setValue(800);
  form.IntEdit2->setValue(900);
  form.ApplyFixedLimits();
  EXPECT_EQ(pressure.axisMin, 950) << "automatic scale keeps the axis";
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
