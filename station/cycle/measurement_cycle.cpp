#include "station/cycle/measurement_cycle.h"

#include <QDebug>
#include <cmath>
#include <exception>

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

  if (day_.isValid() && now.date() > day_) {
    const QDate closing = day_;
    day_ = now.date();
    Step("closing the day", [&] { host_.CloseDay(closing, day_); });
  }

  CycleSettings s;
  Step("reading the settings", [&] { s = host_.TickSettings(); });
  const bool ftp = measurement::FtpUploadDue(s.ftpIndex, hour, minute, second);
  const bool wunderground = measurement::WundergroundDue(s.wundergroundIndex, hour, minute, second);
  if (measurement::MeasurementDue(s.measurementIndex, hour, minute, second)) {
    Step("measurement", [&] {
      host_.RequestReading(
          s.averagingCount,
          [this, now, s, ftp, wunderground](const std::optional<SensorReading>& reading, const SensorOffsets& offsets) {
            Step("measurement", [&] { Measured(now, s, reading, offsets); });
            Upload(ftp, wunderground);
          });
    });
    return;
  }
  Upload(ftp, wunderground);
}

void MeasurementCycle::Upload(bool ftp, bool wunderground) {
  if (ftp) Step("FTP upload", [&] { host_.UploadPictures(); });
  if (wunderground) Step("Weather Underground upload", [&] { host_.SendObservation(); });
}

void MeasurementCycle::Measured(const QDateTime& now, const CycleSettings& s,
                                const std::optional<SensorReading>& reading, const SensorOffsets& offsets) {
  if (!reading) return;  // no sensor open, or it did not answer

  Measurement m;
  m.time = now;
  m.averagingCount = s.averagingCount;
  history_.Push(reading->pressure);
  const double p = s.smoothing ? history_.Smoothed() : reading->pressure;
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
