// The trend rule, at the one decimal the station shows.
#include "measurement/trend.h"

#include <gtest/gtest.h>

namespace kestrova::measurement {
namespace {

TEST(RoundToTenth, HalvesGoToTheEvenTenth) {
  const struct {
    double in, out;
  } cases[] = {
      {1013.25, 1013.2}, {1013.35, 1013.4}, {1013.26, 1013.3}, {0.05, 0.0},
      {-0.05, 0.0},      {-0.06, -0.1},     {0.25, 0.2},       {-3.45, -3.4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_DOUBLE_EQ(RoundToTenth(c.in), c.out);
  }
}

TEST(TrendBetween, TheSameTenthIsSteady) {
  const struct {
    const char* name;
    double before, now;
    Trend trend;
  } cases[] = {
      {"within the tenth", 1013.21, 1013.24, Trend::Right},
      {"a half to the even tenth below", 1013.2, 1013.25, Trend::Right},
      {"a half to the even tenth above", 1013.3, 1013.35, Trend::Up},
      {"down a tenth", 1013.26, 1013.24, Trend::Down},
      {"below zero", -0.04, -0.06, Trend::Down},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TrendBetween(c.before, c.now), c.trend);
  }
}

}  // namespace
}  // namespace kestrova::measurement
