// The barometer as the station core uses it: one object that takes each
// measurement and gives what to show and publish with it. It ties the parts
// of this folder together in one place, so that every view reads the same:
//
//   - the pressure to show, reduced as the user chose, and which it is;
//   - the 3-hour tendency of the station pressure (as observers report it);
//   - the forecast from the sea-level pressure (the altimeter setting while
//     no outside temperature is known), only once the altitude is set: the
//     forecaster's pressure scale is the sea level's, and a station pressure
//     read on it forecasts fine weather for any station up a hill;
//   - the alarms: the fall on the tendency, the limits on the pressure shown.
#pragma once

#include <QDateTime>
#include <cstdint>
#include <optional>
#include <vector>

#include "barometry/alarm.h"
#include "barometry/outside_temperature.h"
#include "barometry/reduction.h"
#include "barometry/tendency.h"
#include "barometry/zambretti.h"

namespace kestrova::barometry {

struct BarometerSettings {
  double altitudeM = 0;  // 0: every value exactly as measured
  PressureKind show = PressureKind::Station;
  OutsideTemperatureSettings outside;
  Hemisphere hemisphere = Hemisphere::Northern;
  AlarmSettings alarms;
};

struct BarometerReading {
  ReducedPressure shown;  // what to show and publish, and which pressure it is
  // The sea-level pressure (the altimeter setting while no outside
  // temperature is known; the station pressure at altitude 0): what the
  // forecast reads and a sea-level report sends.
  ReducedPressure seaLevel;
  // The outside temperature the sea-level pressure is reduced with, when the
  // chosen source has one.
  std::optional<double> outsideTemperatureC;
  Tendency tendency;
  std::optional<Forecast> forecast;  // none until the tendency is known, none at altitude 0
  std::vector<AlarmEvent> alarms;    // raised and cleared by this measurement
};

class Barometer {
 public:
  explicit Barometer(BarometerSettings settings = {});

  // One measurement: its time (the local month picks the season), the
  // station pressure (hPa) and the sensor's temperature (°C).
  BarometerReading Add(const QDateTime& time, double stationHpa, double sensorC);

  // A measurement from before this run (the day's journal or the archive
  // after a restart), oldest first and before the first Add: it counts for
  // the tendency and the sensor's temperature mean, and raises no alarm.
  void Replay(const QDateTime& time, double stationHpa, double sensorC);

  // An outdoor temperature sample (an MQTT message) at `time`.
  void AddOutdoorTemperature(const QDateTime& time, double celsius);

  const BarometerSettings& Settings() const { return settings_; }
  // The outside temperature the settings as they stand give at `time`
  // (nullopt when the chosen source has none yet).
  std::optional<double> OutsideTemperatureAt(const QDateTime& time) const;
  // Which alarms are active now.
  const AlarmMonitor& Alarms() const { return alarms_; }
  // Takes effect at the next measurement; the tendency and the alarms' state
  // are kept.
  void SetSettings(const BarometerSettings& settings);

 private:
  BarometerSettings settings_;
  TendencyTracker tendency_;
  TemperatureWindow outdoor_;
  TemperatureWindow sensor_;
  AlarmMonitor alarms_;
};

}  // namespace kestrova::barometry
