// The chip's integer compensation: raw UT / UP to °C and hPa.
#pragma once

#include <cstdint>
#include <optional>

#include "sensor/sensor_types.h"

namespace kestrova::sensor {

struct CompensatedValues {
  std::int16_t b5 = 0;  // signed 16-bit
  std::int32_t pressurePa = 0;
  double TemperatureC() const { return (b5 + 8) / 160.0; }
  double PressureHpa() const { return pressurePa / 100.0; }
};

// Signed 32-bit wrapping arithmetic, divisions truncating toward zero.
// nullopt when a divisor (X1 + MD, or B4) is zero: no reading then.
std::optional<CompensatedValues> CompensateReading(const SensorCoefficients& c, std::uint16_t ut, std::uint32_t up,
                                                   int oversampling);

// UP from the 24-bit value carried in the pressure answer's bytes 1..3.
std::uint32_t DecodeUp(std::uint32_t raw24, int oversampling);

}  // namespace kestrova::sensor
