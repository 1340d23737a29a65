#include "sensor/compensation.h"

#include <limits>

namespace kestrova::sensor {
namespace {

// Signed 32-bit two's complement arithmetic that wraps instead of overflowing.
std::int32_t Add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t Sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t Mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
std::int32_t Shl(std::int32_t a, int n) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << (n & 31)); }
// Division truncating toward zero; the one overflowing case wraps. b != 0.
std::int32_t Div(std::int32_t a, std::int32_t b) {
  if (b == -1) return Sub(0, a);
  return a / b;
}

}  // namespace

std::uint32_t DecodeUp(std::uint32_t raw24, int oversampling) {
  return (raw24 & 0xFFFFFFu) >> ((8 - oversampling) & 31);
}

std::optional<CompensatedValues> CompensateReading(const SensorCoefficients& c, std::uint16_t ut, std::uint32_t up,
                                                   int oversampling) {
  const std::int32_t ac1 = c.AC1, ac2 = c.AC2, ac3 = c.AC3;
  const std::int32_t ac4 = c.AC4, ac5 = c.AC5, ac6 = c.AC6;
  const std::int32_t b1 = c.B1, b2 = c.B2, mc = c.MC, md = c.MD;

  std::int32_t x1 = Div(Mul(Sub(ut, ac6), ac5), 32768);
  const std::int32_t tempDivisor = Add(x1, md);
  if (tempDivisor == 0) return std::nullopt;
  std::int32_t x2 = Div(Mul(mc, 2048), tempDivisor);

  CompensatedValues out;
  out.b5 = static_cast<std::int16_t>(static_cast<std::uint16_t>(Add(x1, x2)));
  const std::int32_t b5 = out.b5;

  const std::int32_t b6 = Sub(b5, 4000);
  const std::int32_t b6sq = Div(Mul(b6, b6), 4096);
  x1 = Div(Mul(b2, b6sq), 2048);
  x2 = Div(Mul(ac2, b6), 2048);
  std::int32_t x3 = Add(x1, x2);
  const std::int32_t b3 = Div(Add(Shl(Add(Mul(ac1, 4), x3), oversampling), 2), 4);
  x1 = Div(Mul(ac3, b6), 8192);
  x2 = Div(Mul(b1, b6sq), 65536);
  x3 = Div(Add(Add(x1, x2), 2), 4);
  const std::int32_t b4 = Div(Mul(ac4, Add(x3, 32768)), 32768);
  if (b4 == 0) return std::nullopt;
  const std::int32_t b7 = Mul(Sub(static_cast<std::int32_t>(up), b3), 50000 >> (oversampling & 31));

  std::int32_t p = b7 >= 0 ? Mul(Div(b7, b4), 2) : Div(Mul(b7, 2), b4);
  const std::int32_t p256 = Div(p, 256);
  x1 = Div(Mul(Mul(p256, p256), 3038), 65536);
  x2 = Div(Mul(-7357, p), 65536);
  p = Add(p, Div(Add(Add(x1, x2), 3791), 16));
  out.pressurePa = p;
  return out;
}

}  // namespace kestrova::sensor
