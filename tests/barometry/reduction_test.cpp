// Reductions to sea level against published reference values, and where the
// outside temperature for them comes from.
#include "barometry/reduction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "barometry/outside_temperature.h"
#include "barometry/units.h"

namespace kestrova::barometry {
namespace {

constexpr double kMetresPerFoot = 0.3048;

double FahrenheitToCelsius(double f) { return ToCelsius(f, TemperatureUnit::Fahrenheit); }
double InHg(double hpa) { return FromHpa(hpa, PressureUnit::InHg); }
double FromInHg(double inHg) { return ToHpa(inHg, PressureUnit::InHg); }

TEST(Reduction, AltimeterSettingMeetsPublishedValues) {
  // 28.00 inHg at 1000 ft, and a high station at 5431 ft.
  EXPECT_NEAR(InHg(AltimeterSetting(FromInHg(28.0), 1000 * kMetresPerFoot)), 29.04, 0.005);
  EXPECT_NEAR(InHg(AltimeterSetting(FromInHg(24.692), 5431 * kMetresPerFoot)), 30.153, 0.005);
  // The same first example as published in hPa (948.08 hPa at 304.8 m is
  // 983.4 hPa): its figures are the inHg ones converted and rounded, so it
  // holds to the tenth it is given in.
  EXPECT_NEAR(AltimeterSetting(948.08, 304.8), 983.4, 0.1);
}

TEST(Reduction, SeaLevelPressureMeetsThePublishedHighStation) {
  // Station 24.692 inHg at 5431 ft, 59.0 °F now and 50.5 °F 12 hours ago.
  const double mean = (FahrenheitToCelsius(59.0) + FahrenheitToCelsius(50.5)) / 2;
  const double slp = InHg(SeaLevelPressure(FromInHg(24.692), 5431 * kMetresPerFoot, mean));
  // Published: 30.006 inHg. That figure also carries the national service's
  // humidity and plateau corrections for its own station, which a station
  // without a humidity sensor or climate record cannot apply; the reduction
  // for the mean temperature with the standard lapse comes within 0.025 inHg
  // (0.8 hPa). Leaving out the lapse (30.095), taking the temperature now
  // only (29.939) or 12 hours ago only (30.033) all miss it.
  EXPECT_NEAR(slp, 30.006, 0.025);
  // Colder air is denser: the same station reads higher at sea level.
  EXPECT_GT(SeaLevelPressure(FromInHg(24.692), 5431 * kMetresPerFoot, mean - 10), FromInHg(slp));
}

TEST(Reduction, AltitudeZeroGivesTheStationPressureBitForBit) {
  const double pressures[] = {1013.25, 987.6543210987, 1040.0000000001, 950.05, 1e-3};
  for (double p : pressures) {
    for (double t : {-30.0, 0.0, 15.0, 42.5}) {
      SCOPED_TRACE(p);
      for (PressureKind kind : {PressureKind::Station, PressureKind::Altimeter, PressureKind::SeaLevel}) {
        const double reduced = Reduce(p, 0.0, kind, t).hpa;
        EXPECT_EQ(std::memcmp(&reduced, &p, sizeof p), 0) << PressureKindKey(kind).toStdString();
      }
      EXPECT_EQ(Reduce(p, 0.0, PressureKind::SeaLevel, std::nullopt).hpa, p);
    }
  }
}

TEST(Reduction, SaysWhichPressureItGives) {
  const double station = 950.0, altitude = 500.0;
  const ReducedPressure qfe = Reduce(station, altitude, PressureKind::Station, 10.0);
  const ReducedPressure qnh = Reduce(station, altitude, PressureKind::Altimeter, 10.0);
  const ReducedPressure qff = Reduce(station, altitude, PressureKind::SeaLevel, 10.0);
  EXPECT_EQ(qfe, (ReducedPressure{station, PressureKind::Station}));
  EXPECT_EQ(qnh.kind, PressureKind::Altimeter);
  EXPECT_EQ(qff.kind, PressureKind::SeaLevel);
  EXPECT_GT(qnh.hpa, station + 50);
  EXPECT_NE(qnh.hpa, qff.hpa);
  // No outside temperature known: the sea-level pressure gives way to the
  // altimeter setting, and says so.
  EXPECT_EQ(Reduce(station, altitude, PressureKind::SeaLevel, std::nullopt), qnh);
  // Below sea level the reductions lower the pressure.
  EXPECT_LT(Reduce(1020.0, -20.0, PressureKind::Altimeter, std::nullopt).hpa, 1020.0);
  EXPECT_LT(Reduce(1020.0, -20.0, PressureKind::SeaLevel, 10.0).hpa, 1020.0);
}

TEST(Reduction, KeysReadBackAndNothingElse) {
  for (PressureKind kind : {PressureKind::Station, PressureKind::Altimeter, PressureKind::SeaLevel}) {
    EXPECT_EQ(PressureKindFromKey(PressureKindKey(kind)), kind);
  }
  EXPECT_EQ(PressureKindFromKey(u"sealevel"), PressureKind::SeaLevel);
  EXPECT_EQ(PressureKindFromKey(u"SeaLevel"), std::nullopt);
  EXPECT_EQ(PressureKindFromKey(u""), std::nullopt);
}

// ---- The outside temperature ------------------------------------------------

TEST(OutsideTemperature, EachSourceGivesItsOwnAndNeverTheSensorUnasked) {
  const TemperatureMeans means{4.0, 21.0};  // outdoor topic, indoor sensor
  const TemperatureMeans none{};
  const struct {
    const char* what;
    OutsideTemperatureSettings settings;
    TemperatureMeans means;
    std::optional<double> expected;
  } cases[] = {
      {"standard atmosphere at 1000 m", {TemperatureSource::Standard, 99}, means, 8.5},
      {"standard atmosphere needs nothing handed in", {TemperatureSource::Standard, 99}, none, 8.5},
      {"fixed", {TemperatureSource::Fixed, -3.5}, means, -3.5},
      {"outdoor topic", {TemperatureSource::Outdoor, 99}, means, 4.0},
      {"outdoor topic without samples", {TemperatureSource::Outdoor, 99}, {std::nullopt, 21.0}, std::nullopt},
      {"the sensor when picked", {TemperatureSource::Sensor, 99}, means, 21.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto t = OutsideTemperatureC(c.settings, 1000.0, c.means);
    ASSERT_EQ(t.has_value(), c.expected.has_value());
    if (t) EXPECT_NEAR(*t, *c.expected, 1e-9);
  }
  // The default is the standard atmosphere.
  EXPECT_EQ(OutsideTemperatureSettings{}.source, TemperatureSource::Standard);
  for (TemperatureSource s :
       {TemperatureSource::Standard, TemperatureSource::Fixed, TemperatureSource::Outdoor, TemperatureSource::Sensor}) {
    EXPECT_EQ(TemperatureSourceFromKey(TemperatureSourceKey(s)), s);
  }
  EXPECT_EQ(TemperatureSourceFromKey(u"indoor"), std::nullopt);
}

constexpr std::int64_t kMinute = 60 * 1000;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kT0 = 1'700'000'000'000;

TEST(TemperatureWindow, MeanWeighsEachSampleByHowLongItHeld) {
  TemperatureWindow w;
  EXPECT_EQ(w.Mean(kT0), std::nullopt);
  w.Add(kT0, 10.0);
  EXPECT_EQ(w.Mean(kT0), 10.0) << "a sample just in is the mean";
  // A topic that publishes on change: 10 °C for 3 hours, then 20 °C for 1.
  w.Add(kT0 + 3 * kHour, 20.0);
  EXPECT_NEAR(*w.Mean(kT0 + 4 * kHour), (10.0 * 3 + 20.0 * 1) / 4, 1e-9);
  // 13 hours on: the first sample held only until 3 h, out of the span; the
  // 20 °C one held the whole 12 hours.
  EXPECT_NEAR(*w.Mean(kT0 + 15 * kHour), 20.0, 1e-9);
  // Partly in the span: 10 °C from the span's start (1 h) to 3 h, 20 °C after.
  EXPECT_NEAR(*w.Mean(kT0 + 13 * kHour), (10.0 * 2 + 20.0 * 10) / 12, 1e-9);
}

TEST(TemperatureWindow, StaleTopicGivesNothingAndTheStoreStaysSmall) {
  TemperatureWindow w;
  w.Add(kT0, 5.0);
  EXPECT_EQ(w.Mean(kT0 + 12 * kHour + kMinute), std::nullopt) << "nothing heard for over 12 hours";

  // A sample a second for a day: merged per minute, old ones dropped.
  TemperatureWindow busy;
  for (std::int64_t t = 0; t < 24 * kHour; t += 1000) busy.Add(kT0 + t, 12.0 + (t / kHour % 2));
  EXPECT_LE(busy.Size(), 12u * 60 + 2);
  EXPECT_NEAR(*busy.Mean(kT0 + 24 * kHour), 12.5, 0.01);
  // A late (retained) sample older than the newest is left out.
  busy.Add(kT0, -40.0);
  EXPECT_NEAR(*busy.Mean(kT0 + 24 * kHour), 12.5, 0.01);
}

}  // namespace
}  // namespace kestrova::barometry
