#include "barometry/barometer.h"

namespace kestrova::barometry {

Barometer::Barometer(BarometerSettings settings) : settings_(settings), alarms_(settings.alarms) {}

void Barometer::SetSettings(const BarometerSettings& settings) {
  settings_ = settings;
  alarms_.SetSettings(settings.alarms);
}

void Barometer::AddOutdoorTemperature(const QDateTime& time, double celsius) {
  outdoor_.Add(time.toMSecsSinceEpoch(), celsius);
}

void Barometer::Replay(const QDateTime& time, double stationHpa, double sensorC) {
  const std::int64_t ms = time.toMSecsSinceEpoch();
  sensor_.Add(ms, sensorC);
  tendency_.Add(ms, stationHpa);
}

std::optional<double> Barometer::OutsideTemperatureAt(const QDateTime& time) const {
  const std::int64_t ms = time.toMSecsSinceEpoch();
  return barometry::OutsideTemperatureC(settings_.outside, settings_.altitudeM, {outdoor_.Mean(ms), sensor_.Mean(ms)});
}

BarometerReading Barometer::Add(const QDateTime& time, double stationHpa, double sensorC) {
  Replay(time, stationHpa, sensorC);
  const std::int64_t ms = time.toMSecsSinceEpoch();

  BarometerReading r;
  r.outsideTemperatureC =
      OutsideTemperatureC(settings_.outside, settings_.altitudeM, {outdoor_.Mean(ms), sensor_.Mean(ms)});
  r.shown = Reduce(stationHpa, settings_.altitudeM, settings_.show, r.outsideTemperatureC);
  r.tendency = tendency_.Current();
  r.seaLevel = Reduce(stationHpa, settings_.altitudeM, PressureKind::SeaLevel, r.outsideTemperatureC);
  if (settings_.altitudeM != 0)
    r.forecast = ZambrettiForecast(r.seaLevel.hpa, r.tendency, time.date().month(), settings_.hemisphere);
  r.alarms = alarms_.Update(r.tendency, r.shown.hpa);
  return r;
}

}  // namespace kestrova::barometry
