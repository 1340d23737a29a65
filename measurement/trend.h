// The trend rule: which way a value went since the measurement before, at
// the one decimal the station shows. The cycle sets each measurement's
// trends with it; the web works them out again between archived rows with
// it.
#pragma once

#include "measurement/measurement.h"

namespace kestrova::measurement {

// Nearest multiple of 0.1; a value halfway goes to the even tenth.
double RoundToTenth(double value);

// Up, Down or Right (the same tenth) from `before` to `now`.
Trend TrendBetween(double before, double now);

}  // namespace kestrova::measurement
