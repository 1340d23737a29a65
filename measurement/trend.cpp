#include "measurement/trend.h"

#include <cmath>

namespace kestrova::measurement {

double RoundToTenth(double value) {
  // nearbyint rounds halves to even in the default rounding mode.
  return std::nearbyint(value * 10.0) / 10.0;
}

Trend TrendBetween(double before, double now) {
  const double a = RoundToTenth(before), b = RoundToTenth(now);
  if (a == b) return Trend::Right;
  return b > a ? Trend::Up : Trend::Down;
}

}  // namespace kestrova::measurement
