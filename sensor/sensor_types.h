// Values shared by the station and the library.
#pragma once

#include <cstdint>

namespace kestrova::sensor {

// The pressure chip's factory coefficients, in the order they are read.
// AC4..AC6 are unsigned, the rest signed; all zero until the first read.
struct SensorCoefficients {
  std::int16_t AC1 = 0, AC2 = 0, AC3 = 0;
  std::uint16_t AC4 = 0, AC5 = 0, AC6 = 0;
  std::int16_t B1 = 0, B2 = 0, MB = 0, MC = 0, MD = 0;
};

// The offsets stored in the sensor: hPa and °C, always multiples of 1/16.
struct SensorOffsets {
  double pressure = 0.0;
  double temperature = 0.0;
};

// One averaged pair as the measurement cycle produces it.
struct SensorReading {
  double pressure = 0.0;     // hPa
  double temperature = 0.0;  // °C
};

}  // namespace kestrova::sensor
