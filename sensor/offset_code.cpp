#include "sensor/offset_code.h"

#include <cfenv>
#include <cmath>

namespace kestrova::sensor {
namespace {

// Nearest integer, ties to even, whatever rounding mode the host has set.
long double RoundHalfEven(long double x) {
  const long double down = std::floor(x);
  const long double diff = x - down;
  if (diff < 0.5L) return down;
  if (diff > 0.5L) return down + 1;
  return std::fmod(down, 2.0L) == 0 ? down : down + 1;
}

}  // namespace

double DecodeOffset(std::uint8_t code) { return code <= 128 ? code / 16.0 : (code - 256) / 16.0; }

std::uint8_t EncodeOffset(long double value) {
  if (value >= 0) return static_cast<std::uint8_t>(static_cast<int>(RoundHalfEven(value * 16)));
  const int sixteenths = static_cast<int>(RoundHalfEven(-value * 16));
  return sixteenths == 0 ? 0 : static_cast<std::uint8_t>(256 - sixteenths);
}

bool OffsetInRange(long double value) {
  // -7.9L is the extended-precision number nearest to -7.9; 8 is exact.
  return value >= -7.9L && value <= 8.0L;
}

}  // namespace kestrova::sensor
