/*
 * Checks the 8-bit offset code against fixed cases. The cases fit steps of 1/16: codes up to 0x80
 * are positive and codes above 0x80 are negative. Encoding rounds half to even. Each of the 256
 * codes survives a decode followed by an encode. The accepted range is judged on the long double
 * value, before any narrowing to double.
 */
#include "sensor/offset_code.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kestrova::sensor {
namespace {

TEST(OffsetCode, Decoding) {
  const struct {
    std::uint8_t code;
    double value;
  } cases[] = {
      {0x00, 0.0}, {0x10, 1.0}, {0x80, 8.0}, {0x81, -7.9375}, {0xF0, -1.0}, {0xFF, -0.0625},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    // Worked example: 0xF0 is 240, and (240 − 256) / 16 gives −1.0. 0x80 is the one code above
    // 0x7F that stays positive, giving 128 / 16 = +8.0.
    EXPECT_EQ(DecodeOffset(c.code), c.value);
  }
}

TEST(OffsetCode, EncodingRoundsHalfToEven) {
  const struct {
    const char* name;
    long double value;
    std::uint8_t code;
  } cases[] = {
      {"+8 is the top code", 8.0L, 0x80},
      {"-7.9 parsed as text", std::strtold("-7.9", nullptr), 0x82},
      {"+0.03125 is a tie, to even 0", 0.03125L, 0x00},
      {"+0.09375 is a tie, to even 2", 0.09375L, 0x02},
      {"-0.1 rounds 1.6 to 2", -0.1L, 0xFE},
      {"-0.03125 ties to 0, not 256", -0.03125L, 0x00},
      {"1.03", 1.03L, 0x10},
      {"-0.5", -0.5L, 0xF8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The value times 16 is rounded half to even, and negatives wrap by 256. −0.1 gives −1.6,
    // which rounds to −2 and is stored as 256 − 2 = 0xFE. −0.03125 gives −0.5, which rounds to 0
    // and must not wrap to 256.
    EXPECT_EQ(EncodeOffset(c.value), c.code);
  }
  // −7.9 × 16 is −126.4, which rounds to −126, code 0x82, and that decodes to −126 / 16 = −7.875.
  EXPECT_EQ(DecodeOffset(EncodeOffset(std::strtold("-7.9", nullptr))), -7.875);
}

TEST(OffsetCode, EveryCodeRoundTrips) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const double v = DecodeOffset(static_cast<std::uint8_t>(code));
    // Encoding does no range check: 0x81 decodes to −7.9375, below the accepted range, yet still
    // encodes back to 0x81.
    EXPECT_TRUE(OffsetInRange(v) || code == 0x81) << "only -7.9375 lies outside the range";
    EXPECT_EQ(EncodeOffset(v), code);
  }
}

TEST(OffsetCode, RangeIsCheckedInExtendedPrecision) {
  const struct {
    const char* name;
    long double value;
    bool accepted;
  } cases[] = {
      {"8", 8.0L, true},
      {"8.0001", 8.0001L, false},
      {"-7.95 although -7.9375 has a code", -7.95L, false},
      {"the double nearest -7.9 lies below the bound", static_cast<long double>(-7.9), false},
      {"-7.9 parsed in extended precision", std::strtold("-7.9", nullptr), true},
      {"-7.875", -7.875L, true},
      {"-8", -8.0L, false},
      {"NaN", std::strtold("nan", nullptr), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases put the lower bound at the long double −7.9. The double nearest −7.9 lies below it
    // and is refused, so a caller must keep the value in extended precision until this check. NaN
    // is refused too.
    EXPECT_EQ(OffsetInRange(c.value), c.accepted);
  }
}

}  // namespace
}  // namespace kestrova::sensor
