#include "station/cycle/measurement_cycle.h"

#include <QDebug>
#include <cmath>
#include <exception>

#include "measurement/measurement_text.h"
#include "measurement/schedules.h"

namespace kestrova::station {
namespace {

// Runs one step of a tick; whatever escapes it is reported and the tick goes on.
template <typename F>
void Step(const char* name, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    qWarning("measurement cycle: %s failed: %s", name, e.what());
  } catch (...) {
    qWarning("measurement cycle: %s failed", name);
  }
}

Trend Compare(double now, double before) {
  if (now == before) return Trend::Right;
  return now > before ? Trend::Up : Trend::Down;
}

}  // namespace

void PressureHistory::Push(double p) {
  h_[0] = h_[1];
  h_[1] = h_[2];
  h_[2] = h_[3];
  h_[3] = p;
}

double PressureHistory::Smoothed() const {
  const bool f0 = h_[0] != 0, f1 = h_[1] != 0, f2 = h_[2] != 0;
  if (!f0 && !f1 && !f2) return h_[3];
  if (!f0 && !f1 && f2) return (h_[2] + h_[3]) / 2;
  if (!f0 && f1 && f2) return (h_[1] + h_[2] + h_[3]) / 3;
  if (f0 && f1 && f2) return (h_[0] + h_[1] + h_[2] + h_[3]) / 4;
  return h_[3];
}

double RoundToTenth(double value) {
  // nearbyint rounds halves to even in the default rounding mode.
  return std::nearbyint(value * 10.0) / 10.0;
}

void MeasurementCycle::Tick(const QDateTime& now) {
  const QTime t = now.time();
  const int hour = t.hour(), minute = t.minute(), second = t.second();

  if (hour != 0 || minute != 0) {
    graphsPrepared_ = false;
  } else if (!graphsPrepared_) {
    ChangeDay(now);
  }

  CycleSettings s;
  Step("reading the settings", [&] { s = host_.Settings(); });
  if (measurement::MeasurementDue(s.measurementIndex, hour, minute, second))
    Step("measurement", [&] { Measure(now, s); });
  if (measurement::FtpUploadDue(s.ftpIndex, hour, minute, second))
    Step("FTP upload", [&] { host_.UploadPictures(); });
  if (measurement::WundergroundDue(s.wundergroundIndex, hour, minute, second))
    Step("Weather Underground upload", [&] { host_.SendObservation(); });
}

void MeasurementCycle::ChangeDay(const QDateTime& now) {
  Step("saving the day", [&] { host_.SaveDay(day_); });
  Step("preparing the graphs", [&] { host_.PrepareGraphs(); });
  graphsPrepared_ = true;
  Step("clearing the list", [&] { host_.ClearList(); });
  day_ = now.date();
}

void MeasurementCycle::Measure(const QDateTime& now, const CycleSettings& s) {
  const auto reading = host_.ReadAveraged(s.averagingCount);
  if (!reading) return;  // no sensor open, or it did not answer

  Measurement m;
  m.time = now;
  history_.Push(reading->pressure);
  double p = s.smoothing ? history_.Smoothed() : reading->pressure;
  const SensorOffsets offsets = host_.Offsets();
  m.pressure = p + offsets.pressure;
  m.temperature = reading->temperature + offsets.temperature;

  const double pTenth = RoundToTenth(m.pressure);
  const double tTenth = RoundToTenth(m.temperature);
  m.pressureTrend = Compare(pTenth, prevPressureTenth_);
  m.temperatureTrend = Compare(tTenth, prevTemperatureTenth_);
  prevPressureTenth_ = pTenth;
  prevTemperatureTenth_ = tTenth;

  host_.ShowMeasurement(m);
}

}  // namespace kestrova::station
