// The simulated sensor's behaviour without any sockets: its calibration
// memory, the raw values it measures for a true temperature and pressure, and
// the answer to each command report.
#pragma once

#include <cstdint>
#include <optional>

#include "sensor/hid_platform.h"
#include "sensor/sensor_types.h"

namespace kestrova::sim {

using sensor::Report;
using sensor::SensorCoefficients;

// The coefficients of a typical chip (the data sheet's example).
SensorCoefficients DefaultCoefficients();

// UT whose compensated temperature is nearest to `temperatureC`.
std::uint16_t RawTemperatureFor(const SensorCoefficients& c, double temperatureC);

// UP (0 .. 2^(16+oversampling) - 1) whose compensated pressure, together
// with `ut`, is nearest to `pressureHpa`. Oversampling 0..3.
std::uint32_t RawPressureFor(const SensorCoefficients& c, std::uint16_t ut, double pressureHpa, int oversampling);

// The 24-bit value of the pressure answer's bytes 1..3 that carries UP.
std::uint32_t EncodeUp(std::uint32_t up, int oversampling);

struct TrueValues {
  double temperatureC = 20.0;
  double pressureHpa = 1013.25;
};

struct FixedRaw {
  std::uint16_t ut = 0;
  std::uint32_t p24 = 0;  // the pressure answer's bytes 1..3
};

// A steady change of the true pressure on the simulated clock: `hpaPerHour`
// from the start and, with a turn, `thenHpaPerHour` after `turnAfterHours`
// (a rise then a fall, or any two rates).
struct PressureRamp {
  double hpaPerHour = 0.0;
  std::optional<double> turnAfterHours;
  double thenHpaPerHour = 0.0;
};

struct ModelConfig {
  SensorCoefficients coefficients = DefaultCoefficients();
  TrueValues values;
  // Swing of the true values: ±drift hPa and ±drift °C, see TrueValuesAt.
  double drift = 0.0;
  PressureRamp ramp;
  // Simulated seconds per real second: the ramp and the drift run this many
  // times as fast as the clock on the wall.
  double timeScale = 1.0;
  std::optional<FixedRaw> raw;    // answer these instead of measuring
  bool zeroCoefficients = false;  // calibration reads answer zeros
};

// The offsets the sensor keeps, as the two codes of the offset reports.
struct OffsetCodes {
  std::uint8_t pressure = 0;
  std::uint8_t temperature = 0;
  bool operator==(const OffsetCodes&) const = default;
};

// Periods of the drift's two sine waves.
inline constexpr double kPressureDriftPeriodS = 600.0;
inline constexpr double kTemperatureDriftPeriodS = 900.0;

class SensorModel {
 public:
  explicit SensorModel(ModelConfig config, OffsetCodes offsets = {});

  // The true values `seconds` of simulated time after the start: the set
  // values plus the ramp, plus drift * sin(2 pi t / period), 10 minutes for
  // the pressure, 15 for the temperature. Without drift and ramp they stay as
  // set.
  TrueValues TrueValuesAt(double seconds) const;

  // The input report answering the output report `command`, measured
  // `realSeconds` after the start (timeScale times as many on the simulated
  // clock). Unknown commands are answered with zeros.
  Report Answer(const Report& command, double realSeconds);

  const OffsetCodes& Offsets() const { return offsets_; }
  // Whether the last Answer stored new offsets (a write-offsets command).
  bool OffsetsWritten() const { return offsetsWritten_; }

 private:
  ModelConfig config_;
  OffsetCodes offsets_;
  bool offsetsWritten_ = false;
};

}  // namespace kestrova::sim
