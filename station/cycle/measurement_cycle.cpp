#include "station/cycle/measurement_cycle.h"

#include <QDebug>
#include <cmath>
#include <exception>

#include "measurement/schedules.h"
#include "measurement/trend.h"
#include "platform/log/log.h"

namespace kestrova::station {
namespace {

// Runs one step of a tick; whatever escapes it is reported and the tick goes on.
template <typename F>
void Step(const char* name, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    platform::Log(platform::LogPriority::Error, std::string("measurement cycle: ") + name + " failed: " + e.what());
  } catch (...) {
    platform::Log(platform::LogPriority::Error, std::string("measurement cycle: ") + name + " failed");
  }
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

  m.pressureTrend = measurement::TrendBetween(previousPressure_, m.pressure);
  m.temperatureTrend = measurement::TrendBetween(previousTemperature_, m.temperature);
  previousPressure_ = m.pressure;
  previousTemperature_ = m.temperature;

  host_.ShowMeasurement(m);
}

}  // namespace kestrova::station
