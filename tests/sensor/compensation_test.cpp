#include "sensor/compensation.h"

#include <gtest/gtest.h>

namespace kestrova::sensor {
namespace {

SensorCoefficients Datasheet() {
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

struct Case {
  const char* name;
  std::uint16_t ut;
  std::uint32_t up;
  int oversampling;
  int b5;
  std::int32_t pressurePa;
};

TEST(CompensateReading, WorkedExamples) {
  const Case cases[] = {
      // Truncating division: X2 is -2343, flooring would give -2344 and B5 2399.
      {"room temperature, oversampling 0", 27898, 23843, 0, 2400, 69964},
      {"cold, oversampling 0", 24000, 23843, 0, -3957, 63799},
      {"oversampling 1", 27898, 47686, 1, 2400, 69962},
      {"oversampling 2", 27898, 95372, 2, 2400, 69964},
      {"oversampling 3", 27898, 190744, 3, 2400, 69964},
      // B7 negative: doubling before the division.
      {"negative B7", 27898, 100, 0, 2400, -719},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = CompensateReading(Datasheet(), c.ut, c.up, c.oversampling);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->b5, c.b5);
    EXPECT_EQ(r->pressurePa, c.pressurePa);
  }
}

TEST(CompensateReading, TemperatureIsNotRoundedToTenths) {
  const auto warm = CompensateReading(Datasheet(), 27898, 23843, 0);
  const auto cold = CompensateReading(Datasheet(), 24000, 23843, 0);
  ASSERT_TRUE(warm && cold);
  EXPECT_DOUBLE_EQ(warm->TemperatureC(), 15.05);
  EXPECT_DOUBLE_EQ(cold->TemperatureC(), -24.68125);
  EXPECT_DOUBLE_EQ(warm->PressureHpa(), 699.64);
  EXPECT_DOUBLE_EQ(cold->PressureHpa(), 637.99);
}

TEST(CompensateReading, B5WrapsAtSixteenBits) {
  SensorCoefficients c;
  c.AC5 = 32768;  // X1 = UT
  c.MC = 0;       // X2 = 0
  c.MD = 1;
  c.AC4 = 32768;
  const auto r = CompensateReading(c, 40000, 0, 0);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->b5, -25536);
  EXPECT_DOUBLE_EQ(r->TemperatureC(), (-25536 + 8) / 160.0);
}

TEST(CompensateReading, ZeroDivisorGivesNoReading) {
  EXPECT_FALSE(CompensateReading(SensorCoefficients{}, 27898, 23843, 0).has_value())
      << "all-zero coefficients: X1 + MD is zero";
  SensorCoefficients noB4 = Datasheet();
  noB4.AC4 = 0;
  EXPECT_FALSE(CompensateReading(noB4, 27898, 23843, 0).has_value()) << "B4 is zero";
}

TEST(CompensateReading, ExtremeRawValuesDoNotTrap) {
  // Wrapping arithmetic: any raw pair and any oversampling byte gives a
  // defined result or no reading, never a crash.
  for (int oss : {0, 3, 4, 8, 9, 255}) {
    for (std::uint16_t ut : {0, 1, 23153, 65535}) {
      for (std::uint32_t up : {0u, 1u, 0xFFFFFFu}) {
        (void)CompensateReading(Datasheet(), ut, up, oss);
      }
    }
  }
}

TEST(DecodeUp, ShiftDependsOnOversampling) {
  const std::uint32_t raw = 0x5D2300;  // answer bytes 5D 23 00
  EXPECT_EQ(raw, 6103808u);
  EXPECT_EQ(DecodeUp(raw, 2), 95372u);
  EXPECT_EQ(DecodeUp(raw, 0), 23843u);
  EXPECT_EQ(DecodeUp(0xFFFFFF, 3), 0xFFFFFFu >> 5);
}

}  // namespace
}  // namespace kestrova::sensor
