// The barometer as the station core drives it: a measurement in, what to
// show, the tendency, the forecast and the alarms out.
#include "barometry/barometer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kestrova::barometry {
namespace {

const QDateTime kStart(QDate(2024, 1, 15), QTime(6, 0), Qt::OffsetFromUTC, 3600);

TEST(Barometer, AltitudeZeroShowsExactlyWhatWasMeasured) {
  for (PressureKind show : {PressureKind::Station, PressureKind::Altimeter, PressureKind::SeaLevel}) {
    BarometerSettings settings;
    settings.show = show;
    Barometer barometer(settings);
    const double station = 1009.8765432;
    const BarometerReading r = barometer.Add(kStart, station, 21.5);
    EXPECT_EQ(std::memcmp(&r.shown.hpa, &station, sizeof station), 0) << PressureKindKey(show).toStdString();
    EXPECT_FALSE(r.tendency.known);
    EXPECT_EQ(r.forecast, std::nullopt);
  }
}

TEST(Barometer, OutsideTemperatureComesFromTheChosenSourceOnly) {
  BarometerSettings settings;
  settings.altitudeM = 500;
  settings.show = PressureKind::SeaLevel;
  settings.outside.source = TemperatureSource::Outdoor;
  Barometer barometer(settings);
  // No outdoor sample yet: the altimeter setting, and it says so; the warm
  // indoor sensor is not taken.
  BarometerReading r = barometer.Add(kStart, 955.0, 22.0);
  EXPECT_EQ(r.shown, Reduce(955.0, 500, PressureKind::Altimeter, std::nullopt));
  EXPECT_EQ(r.outsideTemperatureC, std::nullopt);

  barometer.AddOutdoorTemperature(kStart.addSecs(10), -2.0);
  r = barometer.Add(kStart.addSecs(60), 955.0, 22.0);
  EXPECT_EQ(r.outsideTemperatureC, -2.0);
  EXPECT_EQ(r.shown, Reduce(955.0, 500, PressureKind::SeaLevel, -2.0));

  settings.outside.source = TemperatureSource::Sensor;
  barometer.SetSettings(settings);
  r = barometer.Add(kStart.addSecs(120), 955.0, 22.0);
  EXPECT_NEAR(*r.outsideTemperatureC, 22.0, 1e-9) << "the sensor when the user picks it";
}

TEST(Barometer, ForecastAndAlarmsOnceThreeHoursAreMeasured) {
  BarometerSettings settings;
  settings.altitudeM = 100;
  settings.alarms.fallEnabled = true;
  settings.alarms.lowLimitHpa = 1000.0;
  Barometer barometer(settings);
  // The same course with no height set: a tendency, but no forecast.
  BarometerSettings noHeight = settings;
  noHeight.altitudeM = 0;
  Barometer stationOnly(noHeight);
  // Falling 1.5 hPa an hour from 1006 hPa, every 5 minutes for 4 hours.
  std::vector<AlarmEvent> events;
  BarometerReading r;
  for (int minute = 0; minute <= 240; minute += 5) {
    r = barometer.Add(kStart.addSecs(minute * 60), 1006.0 - 1.5 * minute / 60, 19.0);
    events.insert(events.end(), r.alarms.begin(), r.alarms.end());
    if (minute < 180) ASSERT_EQ(r.forecast, std::nullopt) << minute;
    const BarometerReading atStation = stationOnly.Add(kStart.addSecs(minute * 60), 1006.0 - 1.5 * minute / 60, 19.0);
    EXPECT_EQ(atStation.forecast, std::nullopt) << "a station pressure is no sea-level pressure, minute " << minute;
  }
  ASSERT_TRUE(r.tendency.known);
  EXPECT_NEAR(r.tendency.changeHpa, -4.5, 1e-6);
  EXPECT_EQ(r.tendency.word, TendencyWord::FallingQuickly);
  EXPECT_EQ(r.tendency.characteristic, 7);
  // The sea-level pressure (1000 hPa at the station, 100 m up) falling in
  // January.
  EXPECT_NEAR(r.seaLevel.hpa, 1012, 1);
  EXPECT_EQ(r.forecast, ZambrettiForecast(r.seaLevel.hpa, r.tendency, 1, Hemisphere::Northern));
  ASSERT_TRUE(r.forecast.has_value());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, AlarmKind::FallingQuickly);
  EXPECT_EQ(events[1].kind, AlarmKind::Low);
}

TEST(Barometer, ReplayedHistoryGivesTheTendencyAtOnceAfterARestart) {
  BarometerSettings settings;
  settings.altitudeM = 50;
  Barometer barometer(settings);
  for (int minute = 0; minute < 180; minute += 5) barometer.Replay(kStart.addSecs(minute * 60), 1012.0, 20.0);
  const BarometerReading r = barometer.Add(kStart.addSecs(180 * 60), 1012.0, 20.0);
  ASSERT_TRUE(r.tendency.known);
  EXPECT_EQ(r.tendency.word, TendencyWord::Steady);
  EXPECT_TRUE(r.forecast.has_value());
}

}  // namespace
}  // namespace kestrova::barometry
