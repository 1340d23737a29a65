// The Zambretti forecast over pressures, trends, months and both hemispheres.
#include "barometry/zambretti.h"

#include <gtest/gtest.h>

namespace kestrova::barometry {
namespace {

constexpr auto N = Hemisphere::Northern;
constexpr auto S = Hemisphere::Southern;
constexpr auto Falling = ZambrettiTrend::Falling;
constexpr auto Steady = ZambrettiTrend::Steady;
constexpr auto Rising = ZambrettiTrend::Rising;

TEST(Zambretti, TableOverPressureTrendMonthAndHemisphere) {
  const struct {
    double hpa;
    ZambrettiTrend trend;
    int month;
    Hemisphere hemisphere;
    int number;
    char letter;
  } cases[] = {
      // Falling: winter reads 7 hPa lower, summer as it is.
      {1000, Falling, 7, N, 7, 'U'},
      {1000, Falling, 1, N, 8, 'X'},
      {1000, Falling, 7, S, 8, 'X'},
      {1000, Falling, 1, S, 7, 'U'},
      {1030, Falling, 7, N, 3, 'D'},
      {960, Falling, 1, N, 9, 'Z'},  // beyond the scale: the end of the range
      {985, Falling, 10, N, 9, 'Z'},
      // Steady: no season.
      {1013, Steady, 7, N, 12, 'E'},
      {1013, Steady, 1, S, 12, 'E'},
      {1022, Steady, 10, N, 11, 'B'},
      {975, Steady, 7, N, 17, 'W'},
      {940, Steady, 1, N, 19, 'Z'},
      // Rising: summer reads 7 hPa higher, winter as it is.
      {1000, Rising, 7, N, 24, 'G'},
      {1000, Rising, 1, N, 25, 'I'},
      {1000, Rising, 1, S, 24, 'G'},
      {1005, Rising, 9, S, 24, 'G'},
      {990, Rising, 3, N, 27, 'L'},  // the last month of winter
      {990, Rising, 4, N, 25, 'I'},  // the first of summer
      {1045, Rising, 7, N, 20, 'A'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.hpa << " hPa, trend " << int(c.trend) << ", month " << c.month
                                      << (c.hemisphere == N ? " north" : " south"));
    const Forecast f = ZambrettiForecast(c.hpa, c.trend, c.month, c.hemisphere);
    EXPECT_EQ(f.number, c.number);
    EXPECT_EQ(f.letter, c.letter);
  }
}

TEST(Zambretti, FromATendency) {
  Tendency unknown;
  EXPECT_EQ(ZambrettiForecast(1013, unknown, 7, N), std::nullopt) << "no forecast before 3 hours";
  const struct {
    double change;
    ZambrettiTrend trend;
  } cases[] = {{-1.49, Steady}, {1.49, Steady}, {-1.5, Falling}, {1.5, Rising}, {0, Steady}, {-7, Falling}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    EXPECT_EQ(ZambrettiTrendFor(c.change), c.trend);
    Tendency t;
    t.known = true;
    t.changeHpa = c.change;
    EXPECT_EQ(ZambrettiForecast(1000, t, 7, N), ZambrettiForecast(1000, c.trend, 7, N));
  }
  EXPECT_EQ(HemisphereFromKey(HemisphereKey(S)), S);
  EXPECT_EQ(HemisphereFromKey(u"South"), std::nullopt);
}

}  // namespace
}  // namespace kestrova::barometry
