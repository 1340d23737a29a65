#include "tools/sim/sim_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

#include "sensor/compensation.h"

namespace kestrova::sim {
namespace {

// The chip's calibration memory: eleven big-endian words from this address.
constexpr std::uint8_t kCalibrationStart = 0xAA;
constexpr int kCalibrationBytes = 22;
constexpr int kHighestOversampling = 3;
// In °C or hPa: a few steps of the chip's resolution, far below any jump.
constexpr double kCloseEnough = 0.1;

std::array<std::uint8_t, kCalibrationBytes> CalibrationMemory(const SensorCoefficients& c) {
  const std::uint16_t words[] = {static_cast<std::uint16_t>(c.AC1),
                                 static_cast<std::uint16_t>(c.AC2),
                                 static_cast<std::uint16_t>(c.AC3),
                                 c.AC4,
                                 c.AC5,
                                 c.AC6,
                                 static_cast<std::uint16_t>(c.B1),
                                 static_cast<std::uint16_t>(c.B2),
                                 static_cast<std::uint16_t>(c.MB),
                                 static_cast<std::uint16_t>(c.MC),
                                 static_cast<std::uint16_t>(c.MD)};
  std::array<std::uint8_t, kCalibrationBytes> memory{};
  for (int i = 0; i < 11; ++i) {
    memory[2 * i] = static_cast<std::uint8_t>(words[i] >> 8);
    memory[2 * i + 1] = static_cast<std::uint8_t>(words[i] & 0xFF);
  }
  return memory;
}

// The argument in [0, max] where `f` comes nearest to `target`. `f` may be
// undefined at some arguments (nullopt) and is increasing on the stretches
// that matter, but the 16- and 32-bit wraps of the compensation give it jumps
// and a pole. A coarse pass finds the stretches that bracket the target; a
// binary search inside each gives the nearest argument there. A result within
// `closeEnough` (a few steps of the chip's resolution; jumps are far larger)
// counts as good, and of the good ones the highest argument wins: for the
// temperature that is the chip's physical branch, above the pole of X1 + MD.
// Without a good one, the nearest value found anywhere is taken.
std::uint32_t NearestArgument(const std::function<std::optional<double>(std::uint32_t)>& f, std::uint32_t max,
                              double target, double closeEnough) {
  constexpr std::uint32_t kCoarsePoints = 1024;
  const std::uint32_t step = std::max<std::uint32_t>(1, (max + 1) / kCoarsePoints);
  auto error = [&](std::uint32_t x) {
    auto v = f(x);
    return v ? std::fabs(*v - target) : INFINITY;
  };
  auto next = [&](std::uint32_t x) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{x} + step, max));
  };

  std::optional<std::uint32_t> lastGood;
  std::uint32_t nearest = 0;
  double nearestError = error(0);
  auto consider = [&](std::uint32_t x) {
    if (double e = error(x); e < nearestError) {
      nearest = x;
      nearestError = e;
    }
  };

  std::optional<double> previous = f(0);
  for (std::uint32_t previousX = 0, x = next(0); previousX < max; previousX = x, x = next(x)) {
    std::optional<double> current = f(x);
    consider(x);
    if (previous && current && *previous <= target && target <= *current) {
      // Smallest argument in (previousX, x] whose value reaches the target.
      std::uint32_t lo = previousX + 1, hi = x;
      while (lo < hi) {
        std::uint32_t mid = lo + (hi - lo) / 2;
        auto v = f(mid);
        if (v && *v >= target) {
          hi = mid;
        } else {
          lo = mid + 1;
        }
      }
      std::uint32_t candidate = error(lo - 1) < error(lo) ? lo - 1 : lo;
      consider(candidate);
      if (error(candidate) <= closeEnough) lastGood = candidate;
    }
    previous = current;
  }
  if (lastGood) return *lastGood;

  // Outside what the coefficients can express: refine around the nearest point.
  const std::uint32_t from = nearest > step ? nearest - step : 0;
  const std::uint32_t to = next(nearest);
  for (std::uint32_t x = from;; ++x) {
    consider(x);
    if (x == to) break;
  }
  return nearest;
}

bool Is(const Report& command, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  return command[1] == b1 && command[2] == b2 && command[3] == b3;
}

}  // namespace

SensorCoefficients DefaultCoefficients() {
  SensorCoefficients c;
  c.AC1 = 408;
  c.AC2 = -72;
  c.AC3 = -14383;
  c.AC4 = 32741;
  c.AC5 = 32757;
  c.AC6 = 23153;
  c.B1 = 6190;
  c.B2 = 4;
  c.MB = -32768;
  c.MC = -8711;
  c.MD = 2868;
  return c;
}

std::uint16_t RawTemperatureFor(const SensorCoefficients& c, double temperatureC) {
  // The temperature depends on UT alone; any UP will do for the call.
  auto temperature = [&](std::uint32_t ut) -> std::optional<double> {
    auto v = sensor::CompensateReading(c, static_cast<std::uint16_t>(ut), 0, 0);
    if (!v) return std::nullopt;
    return v->TemperatureC();
  };
  return static_cast<std::uint16_t>(NearestArgument(temperature, 0xFFFF, temperatureC, kCloseEnough));
}

std::uint32_t RawPressureFor(const SensorCoefficients& c, std::uint16_t ut, double pressureHpa, int oversampling) {
  oversampling = std::clamp(oversampling, 0, kHighestOversampling);
  auto pressure = [&](std::uint32_t up) -> std::optional<double> {
    auto v = sensor::CompensateReading(c, ut, up, oversampling);
    if (!v) return std::nullopt;
    return v->PressureHpa();
  };
  const std::uint32_t maxUp = (std::uint32_t{1} << (16 + oversampling)) - 1;
  return NearestArgument(pressure, maxUp, pressureHpa, kCloseEnough);
}

std::uint32_t EncodeUp(std::uint32_t up, int oversampling) {
  oversampling = std::clamp(oversampling, 0, kHighestOversampling);
  return (up << (8 - oversampling)) & 0xFFFFFF;
}

SensorModel::SensorModel(ModelConfig config, OffsetCodes offsets) : config_(std::move(config)), offsets_(offsets) {}

TrueValues SensorModel::TrueValuesAt(double seconds) const {
  TrueValues v = config_.values;
  const PressureRamp& ramp = config_.ramp;
  const double hours = seconds / 3600.0;
  if (ramp.turnAfterHours && hours > *ramp.turnAfterHours) {
    v.pressureHpa += ramp.hpaPerHour * *ramp.turnAfterHours + ramp.thenHpaPerHour * (hours - *ramp.turnAfterHours);
  } else {
    v.pressureHpa += ramp.hpaPerHour * hours;
  }
  if (config_.drift != 0.0) {
    v.pressureHpa += config_.drift * std::sin(2 * std::numbers::pi * seconds / kPressureDriftPeriodS);
    v.temperatureC += config_.drift * std::sin(2 * std::numbers::pi * seconds / kTemperatureDriftPeriodS);
  }
  return v;
}

Report SensorModel::Answer(const Report& command, double realSeconds) {
  offsetsWritten_ = false;
  const double seconds = realSeconds * config_.timeScale;
  Report answer{};
  if (Is(command, 0x01, 0x82, 0x77)) {
    // Eight bytes of calibration memory from the address in byte 4.
    if (config_.zeroCoefficients) return answer;
    const auto memory = CalibrationMemory(config_.coefficients);
    for (int i = 0; i < 8; ++i) {
      int address = command[4] + i;
      if (address >= kCalibrationStart && address < kCalibrationStart + kCalibrationBytes) {
        answer[1 + i] = memory[address - kCalibrationStart];
      }
    }
  } else if (Is(command, 0x01, 0x80, 0x33)) {
    std::uint16_t ut =
        config_.raw ? config_.raw->ut : RawTemperatureFor(config_.coefficients, TrueValuesAt(seconds).temperatureC);
    answer[1] = static_cast<std::uint8_t>(ut >> 8);
    answer[2] = static_cast<std::uint8_t>(ut & 0xFF);
  } else if (Is(command, 0x01, 0x84, 0x66)) {
    std::uint32_t p24;
    if (config_.raw) {
      p24 = config_.raw->p24;
    } else {
      // The chip has four settings; higher values in byte 4 act as the highest.
      const int oversampling = std::min<int>(command[4], kHighestOversampling);
      const TrueValues v = TrueValuesAt(seconds);
      const std::uint16_t ut = RawTemperatureFor(config_.coefficients, v.temperatureC);
      p24 = EncodeUp(RawPressureFor(config_.coefficients, ut, v.pressureHpa, oversampling), oversampling);
    }
    answer[1] = static_cast<std::uint8_t>(p24 >> 16);
    answer[2] = static_cast<std::uint8_t>((p24 >> 8) & 0xFF);
    answer[3] = static_cast<std::uint8_t>(p24 & 0xFF);
  } else if (Is(command, 0x01, 0x83, 0x77)) {
    answer[5] = offsets_.pressure;
    answer[6] = offsets_.temperature;
  } else if (Is(command, 0x01, 0x85, 0x11)) {
    offsets_ = OffsetCodes{command[5], command[6]};
    offsetsWritten_ = true;
  }
  return answer;
}

}  // namespace kestrova::sim
