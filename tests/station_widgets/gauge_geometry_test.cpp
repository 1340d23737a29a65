// Geometry of the dials and the liquid column, checked with plain numbers.
#include "station/pictures/gauge_geometry.h"

#include <gtest/gtest.h>

#include <QLineF>
#include <cmath>

#include "tests/station_widgets/test_support.h"

namespace ki = kestrova::station::pictures;

namespace {

// Folds any angle into [0, 360). std::fmod keeps the sign of its first argument, so -45 gives -45
// and then 315, 382.5 gives 22.5, and 360 gives 0.
double Direction(double angle) {
  double a = std::fmod(angle, 360.0);
  return a < 0 ? a + 360.0 : a;
}

// Straight-line distance between two points, used to check how far tick ends and labels lie from
// the dial's centre.
double Distance(QPointF a, QPointF b) { return QLineF(a, b).length(); }

}  // namespace

// The pressure scale starts with 900 at 315 degrees and runs 270 degrees clockwise to 1100 at 585,
// which folds to 225. 950 lies a quarter along: 315 + 67.5 = 382.5, which folds to 22.5. Values
// beyond either end must rest on a stop, and NaN rests on the low one.
TEST(HandAngle, FollowsTheScaleClockwiseAndRestsOnTheStops) {
  struct Case {
    const char* name;
    const ki::AngularScale& scale;
    double value;
    double direction;  // degrees clockwise from 9 o'clock
  };
  const Case cases[] = {
      {"pressure minimum at lower left", ki::kPressureScale, 900, 315},
      {"pressure 1000 straight up", ki::kPressureScale, 1000, 90},
      {"pressure maximum at lower right", ki::kPressureScale, 1100, 225},
      {"pressure 950 halfway up the left", ki::kPressureScale, 950, 22.5},
      {"pressure 1050 halfway down the right", ki::kPressureScale, 1050, 157.5},
      {"pressure below range on the low stop", ki::kPressureScale, 850, 315},
      {"pressure above range on the high stop", ki::kPressureScale, 1200, 225},
      {"pressure NaN on the low stop", ki::kPressureScale, std::nan(""), 315},
      {"temperature minimum", ki::kTemperatureScale, -20, 315},
      {"temperature 15 straight up", ki::kTemperatureScale, 15, 90},
      {"temperature 0", ki::kTemperatureScale, 0, Direction(315 + 270.0 * 20 / 70)},
      {"temperature maximum", ki::kTemperatureScale, 50, 225},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides are folded by Direction, so the check holds in whichever turn HandAngle reports
    // the angle.
    EXPECT_NEAR(Direction(ki::HandAngle(c.scale, c.value)), c.direction, 1e-9);
  }
  EXPECT_DOUBLE_EQ(ki::ScaleSweep(ki::kPressureScale), 270.0);
  // A scale given by the literal values 0, 1, 90, 90, 2, 0 must report a full turn of 360 rather
  // than a sweep of zero.
  EXPECT_DOUBLE_EQ(ki::ScaleSweep({0, 1, 90, 90, 2, 0}), 360.0);
}

// Angles count clockwise from 9 o'clock on a screen whose y grows downwards, so 90 lowers y and
// 270 raises it. The radius here is 10 around (100, 100).
TEST(DialPoint, AnglesPointWhereTheDesignsSay) {
  struct Case {
    const char* name;
    double angle;
    QPointF expected;
  };
  const QPointF centre(100, 100);
  // Each coordinate offset of a 45-degree point at radius 10 is about 7.07, so 315 lands near
  // (92.93, 107.07).
  const double s = 10 / std::sqrt(2.0);
  const Case cases[] = {
      {"0 is left", 0, {90, 100}},
      {"90 is up", 90, {100, 90}},
      {"180 is right", 180, {110, 100}},
      {"270 is down", 270, {100, 110}},
      {"315 is lower left", 315, {100 - s, 100 + s}},
      {"225 is lower right", 225, {100 + s, 100 + s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QPointF p = ki::DialPoint(centre, 10, c.angle);
    EXPECT_NEAR(p.x(), c.expected.x(), 1e-9);
    EXPECT_NEAR(p.y(), c.expected.y(), 1e-9);
  }
}

// Majors include both ends and split the range evenly, and each gap holds the given number of
// minors. The barometer's 9 majors over 200 hPa are 25 apart, and 4 minors cut each gap into five
// steps of 5.
TEST(TickValues, MajorsCarryTheDesignedLabelsWithFourMinorsBetween) {
  struct Case {
    const char* name;
    double minimum, maximum;
    int majors, minors;
    std::vector<QString> labels;
  };
  const Case cases[] = {
      {"barometer", 900, 1100, 9, 4, {"900", "925", "950", "975", "1000", "1025", "1050", "1075", "1100"}},
      {"round thermometer",
       -20,
       50,
       15,
       4,
       {"-20", "-15", "-10", "-5", "0", "5", "10", "15", "20", "25", "30", "35", "40", "45", "50"}},
      {"vertical thermometer", -20, 50, 8, 4, {"-20", "-10", "0", "10", "20", "30", "40", "50"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ticks = ki::TickValues(c.minimum, c.maximum, c.majors, c.minors);
    // There is one tick per step plus the closing major: (9 - 1) x (4 + 1) + 1 = 41 for the
    // barometer. Asserting the count also keeps front() and back() below from running on an empty
    // vector.
    ASSERT_EQ(ticks.size(), static_cast<size_t>((c.majors - 1) * (c.minors + 1) + 1));
    std::vector<QString> labels;
    int minorsInARow = 0;
    for (const auto& t : ticks) {
      if (t.major) {
        labels.push_back(ki::TickLabel(t.value));
        // The first major has no minors before it, so run lengths are checked only from the second
        // major on. Each later run must equal c.minors exactly.
        if (labels.size() > 1) {
          EXPECT_EQ(minorsInARow, c.minors);
        }
        minorsInARow = 0;
      } else {
        ++minorsInARow;
      }
    }
    EXPECT_EQ(labels, c.labels);
    EXPECT_DOUBLE_EQ(ticks.front().value, c.minimum);
    EXPECT_DOUBLE_EQ(ticks.back().value, c.maximum);
  }
  // The first minor of the barometer stands at 905 hPa.
  EXPECT_DOUBLE_EQ(ki::TickValues(900, 1100, 9, 4)[1].value, 905.0);
}

// The layout gets a size one pixel wider than high, as the page places round gauges. Ticks,
// labels, caption and hand must stay within the dial for every slider value tried.
TEST(LayoutAngularGauge, StaysInsideTheDialAtEverySliderSize) {
  for (int v : {75, 120, 200, 275, 290}) {
    for (const ki::AngularScale* scale : {&ki::kPressureScale, &ki::kTemperatureScale}) {
      SCOPED_TRACE(v);
      const QSizeF size(v + 1, v);
      // The middle of a range lies half the 270-degree sweep past 315, at 450, which folds to 90:
      // straight up.
      const double value = (scale->minimum + scale->maximum) / 2;
      const auto g = ki::LayoutAngularGauge(*scale, size, value);
      EXPECT_DOUBLE_EQ(g.centre.x(), (v + 1) / 2.0);
      EXPECT_DOUBLE_EQ(g.centre.y(), v / 2.0);
      // The diameter is bounded by the shorter side, the height v.
      EXPECT_LE(g.radius * 2, v);
      const int majors = scale->majorTicks;
      EXPECT_EQ(std::count_if(g.ticks.begin(), g.ticks.end(), [](auto& t) { return t.major; }), majors);
      for (const ki::DialTick& t : g.ticks) {
        // Every tick lies inside the face radius, and its inner end is nearer the centre than its
        // outer end.
        EXPECT_LT(Distance(t.outer, g.centre), g.faceRadius);
        EXPECT_LT(Distance(t.inner, g.centre), Distance(t.outer, g.centre));
        if (t.major) {
          EXPECT_FALSE(t.label.isEmpty());
          // Labels inside the ring of ticks.
          EXPECT_LT(Distance(t.labelCentre, g.centre), Distance(t.inner, g.centre));
          // Labels also keep clear of the hub by at least 0.4 of the radius.
          EXPECT_GT(Distance(t.labelCentre, g.centre), g.radius * 0.4);
        } else {
          EXPECT_TRUE(t.label.isEmpty());
        }
      }
      // Caption: font 0.09 of the size, line centred at 0.7 of the height.
      EXPECT_NEAR(g.captionFontPixels, 0.09 * v, 1e-9);
      EXPECT_NEAR(g.captionRect.center().y(), 0.7 * v, 1e-9);
      EXPECT_NEAR(g.captionRect.center().x(), g.centre.x(), 1e-9);
      // The hand reaches the ticks but not the bezel.
      EXPECT_GT(g.handLength, g.radius * 0.7);
      EXPECT_LT(g.handLength, g.faceRadius);
      // Middle of the range points straight up.
      EXPECT_NEAR(Direction(g.handAngle), 90, 1e-9);
    }
  }
}

// This is the size the page gives a barometer at slider value 275. Ticks run from the scale's
// minimum, so front() is 900 and back() is 1100.
TEST(LayoutAngularGauge, ScaleEndsSitAtTheDesignedAngles) {
  const auto g = ki::LayoutAngularGauge(ki::kPressureScale, QSizeF(276, 275), 1013.25);
  const ki::DialTick& first = g.ticks.front();
  const ki::DialTick& last = g.ticks.back();
  EXPECT_EQ(first.label, "900");
  EXPECT_EQ(last.label, "1100");
  // 900 at lower left, 1100 at lower right, both below the hub.
  EXPECT_LT(first.outer.x(), g.centre.x());
  EXPECT_GT(first.outer.y(), g.centre.y());
  EXPECT_GT(last.outer.x(), g.centre.x());
  EXPECT_GT(last.outer.y(), g.centre.y());
  // 315 and 225 degrees mirror each other across the vertical through the hub, so both end ticks
  // share one height.
  EXPECT_NEAR(first.outer.y(), last.outer.y(), 1e-9);
  // 1000 at the top.
  const auto top = std::find_if(g.ticks.begin(), g.ticks.end(), [](auto& t) { return t.label == "1000"; });
  ASSERT_NE(top, g.ticks.end());
  // At exactly 90 degrees the tick's x equals the centre's.
  EXPECT_NEAR(top->outer.x(), g.centre.x(), 1e-9);
  EXPECT_LT(top->outer.y(), g.centre.y());
  // Hand for 1013.25: just right of the top.
  EXPECT_NEAR(Direction(ki::HandAngle(ki::kPressureScale, 1013.25)), 90 + 13.25 * 270 / 200, 1e-9);
}

// The scale runs from y=200 up to y=60, so its 70-degree range maps onto 140 pixels, 2 per degree:
// 0 is 20 degrees above -20, giving 40. The column stops 5 percent of the span, 7 pixels, past
// either end mark: -60 gives -7 and 90 gives 147. NaN gives 0.
TEST(LiquidHeight, RisesLinearlyAndStopsJustPastTheEndMarks) {
  struct Case {
    const char* name;
    double value;
    double height;  // for a scale from y=200 (minimum) to y=60 (maximum)
  };
  const Case cases[] = {
      {"minimum", -20, 0},
      {"zero", 0, 40},
      {"middle", 15, 70},
      {"maximum", 50, 140},
      {"far below", -60, -7},
      {"far above", 90, 147},
      {"not a number", std::nan(""), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(ki::LiquidHeight(ki::kThermometerScale, 200, 60, c.value), c.height, 1e-9);
  }
}

// Slider value v gives a column v/3 + 1 wide, e.g. 92 x 275. Values just outside the scale (-25,
// 60) are drawn too, so the overshoot past the end marks must still stay in the glass.
TEST(LayoutThermometer, ScaleAndLiquidFitEverySliderSize) {
  for (int v : {75, 120, 275, 290}) {
    SCOPED_TRACE(v);
    const QSizeF size(v / 3 + 1, v);
    for (double value : {-25.0, -20.0, 0.0, 21.5, 50.0, 60.0}) {
      const auto g = ki::LayoutThermometer(ki::kThermometerScale, size, value);
      EXPECT_TRUE(g.bounds.contains(g.body));
      EXPECT_GE(g.tube.top(), 0);
      EXPECT_LE(g.bulbCentre.y() + g.bulbRadius, size.height());
      EXPECT_GE(g.bulbCentre.x() - g.bulbRadius, 0);
      // The liquid stays in the glass: below the tube's top, above the bulb.
      EXPECT_GT(g.liquidTopY, g.tube.top());
      EXPECT_LT(g.liquidTopY, g.bulbCentre.y() - g.bulbRadius * 0.5);
      // Ties the layout to LiquidHeight: the liquid's top sits that many pixels above the scale's
      // bottom mark.
      EXPECT_NEAR(g.scaleBottomY - g.liquidTopY,
                  ki::LiquidHeight(ki::kThermometerScale, g.scaleBottomY, g.scaleTopY, value), 1e-9);
    }
    const auto g = ki::LayoutThermometer(ki::kThermometerScale, size, 0);
    // 36 matches (8 - 1) x (4 + 1) + 1, the count for the vertical thermometer's 8 majors and 4
    // minors in the tick test.
    ASSERT_EQ(g.ticks.size(), 36u);
    EXPECT_DOUBLE_EQ(g.ticks.front().y, g.scaleBottomY);
    EXPECT_DOUBLE_EQ(g.ticks.back().y, g.scaleTopY);
    // Starting one pixel below the first tick lets the first comparison pass. From then on y must
    // strictly fall as values rise.
    double previous = g.ticks.front().y + 1;
    for (const ki::ColumnTick& t : g.ticks) {
      EXPECT_LT(t.y, previous);  // ascending values go up
      previous = t.y;
      // Ticks start right of the tube and end within the widget's width.
      EXPECT_GT(t.x1, g.tube.right());
      EXPECT_LE(t.x2, size.width());
      if (t.major) {
        EXPECT_LT(t.labelRect.left(), size.width());
      }
    }
  }
}
