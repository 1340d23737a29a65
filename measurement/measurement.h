// One measurement of the station and which way its values went: the one
// type that the day record, the journal, the archive, the publishers and the
// views share.
#pragma once

#include <QDateTime>

namespace kestrova::measurement {

// Which way a value went since the previous measurement, at one decimal.
enum class Trend { Up, Right, Down };

// One measurement as the station shows it: offsets added, the pressure
// smoothed when smoothing is on.
struct Measurement {
  // Local wall-clock time of the tick that took it, with its UTC offset.
  QDateTime time;
  double pressure = 0;     // hPa, at the sensor
  double temperature = 0;  // °C, at the sensor
  Trend pressureTrend = Trend::Right;
  Trend temperatureTrend = Trend::Right;
  // How many single readings were averaged; 0 when not known (a measurement
  // read back from a file that does not keep it).
  int averagingCount = 0;

  friend bool operator==(const Measurement&, const Measurement&) = default;
};

}  // namespace kestrova::measurement
