// Units: conversion both ways, the decimals shown, the keys settings use.
#include "barometry/units.h"

#include <gtest/gtest.h>

namespace kestrova::barometry {
namespace {

TEST(Units, PressureRoundTripsAndKnownValues) {
  const struct {
    PressureUnit unit;
    const char* standardAtmosphere;  // 1013.25 hPa as shown
  } cases[] = {
      {PressureUnit::Hpa, "1013.3"}, {PressureUnit::Mbar, "1013.3"}, {PressureUnit::MmHg, "760.0"},
      {PressureUnit::InHg, "29.92"}, {PressureUnit::Kpa, "101.33"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(UnitKey(c.unit).toStdString());
    EXPECT_EQ(FormatPressure(1013.25, c.unit), QString::fromLatin1(c.standardAtmosphere));
    for (double hpa : {870.0, 950.5, 1013.25, 1085.7}) {
      EXPECT_NEAR(ToHpa(FromHpa(hpa, c.unit), c.unit), hpa, 1e-10);
    }
    EXPECT_EQ(PressureUnitFromKey(UnitKey(c.unit)), c.unit);
  }
  EXPECT_NEAR(FromHpa(1013.25, PressureUnit::MmHg), 760.0, 1e-3);
  EXPECT_NEAR(FromHpa(1013.25, PressureUnit::InHg), 29.9213, 1e-4);
  EXPECT_EQ(FromHpa(1013.25, PressureUnit::Hpa), 1013.25);
}

TEST(Units, TemperatureRoundTripsAndKnownValues) {
  EXPECT_EQ(FormatTemperature(20.0, TemperatureUnit::Fahrenheit), "68.0");
  EXPECT_EQ(FormatTemperature(-40.0, TemperatureUnit::Fahrenheit), "-40.0");
  EXPECT_EQ(FormatTemperature(36.65, TemperatureUnit::Celsius, ","), "36,7");
  for (double c : {-40.0, 0.0, 21.37}) {
    EXPECT_NEAR(ToCelsius(FromCelsius(c, TemperatureUnit::Fahrenheit), TemperatureUnit::Fahrenheit), c, 1e-12);
  }
  EXPECT_EQ(TemperatureUnitFromKey(u"F"), TemperatureUnit::Fahrenheit);
  EXPECT_EQ(TemperatureUnitFromKey(u"C"), TemperatureUnit::Celsius);
  EXPECT_EQ(Symbol(TemperatureUnit::Celsius), "°C");
}

TEST(Units, FormattingUsesTheCallersPointAndUnknownKeysAreRefused) {
  EXPECT_EQ(FormatPressure(1002.46, PressureUnit::Kpa, ","), "100,25");
  EXPECT_EQ(FormatPressure(998.04, PressureUnit::Hpa, ","), "998,0");
  EXPECT_EQ(PressureUnitFromKey(u"hpa"), std::nullopt);
  EXPECT_EQ(PressureUnitFromKey(u"Pa"), std::nullopt);
  EXPECT_EQ(TemperatureUnitFromKey(u"K"), std::nullopt);
}

}  // namespace
}  // namespace kestrova::barometry
