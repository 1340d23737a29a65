// The station's measurement cycle without its window: the day change, the
// three schedules, averaging, smoothing, offsets and trend arrows. The main
// window implements CycleHost and calls Tick() once per timer tick.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

#include "station/cycle/day_record.h"
#include "sensor/sensor_types.h"

namespace kestrova::station {

using sensor::SensorOffsets;
using sensor::SensorReading;

// The settings the cycle reads at every tick (from the settings model).
struct CycleSettings {
  int measurementIndex = -1;   // "MeasurementInterval"
  int averagingCount = 1;      // "Averaging", 1..10
  bool smoothing = false;      // "Smoothing"
  int ftpIndex = -1;           // "UploadInterval" of [FTP]
  int wundergroundIndex = -1;  // "UploadInterval" of [Wunderground]
};

class CycleHost {
 public:
  virtual ~CycleHost() = default;
  virtual CycleSettings Settings() = 0;
  // The average of `count` single readings without offsets; nullopt when the
  // sensor delivered none.
  virtual std::optional<SensorReading> ReadAveraged(int count) = 0;
  virtual SensorOffsets Offsets() = 0;
  // Save the graphs and the list under the name of `day`.
  virtual void SaveDay(const QDate& day) = 0;
  virtual void PrepareGraphs() = 0;
  virtual void ClearList() = 0;
  virtual void ShowMeasurement(const Measurement& m) = 0;
  virtual void UploadPictures() = 0;
  virtual void SendObservation() = 0;
};

// The last four averaged pressures (before smoothing and offsets), oldest first.
class PressureHistory {
 public:
  void Clear() { h_ = {}; }
  void Push(double p);
  // The mean of the filled part; a slot counts as filled when it is not 0.
  double Smoothed() const;
  const std::array<double, 4>& Values() const { return h_; }

 private:
  std::array<double, 4> h_{};
};

// Nearest multiple of 0.1; a value halfway goes to the even tenth.
double RoundToTenth(double value);

class MeasurementCycle {
 public:
  explicit MeasurementCycle(CycleHost& host) : host_(host) {}

  // One tick at the wall-clock time `now`. Each step is isolated: a failure
  // in one (an unwritable picture, an upload error) does not skip the rest.
  void Tick(const QDateTime& now);

  // The measuring day the daily files are named after.
  QDate Day() const { return day_; }
  void SetDay(const QDate& day) { day_ = day; }

  bool GraphsPrepared() const { return graphsPrepared_; }
  void MarkGraphsPrepared() { graphsPrepared_ = true; }

  PressureHistory& History() { return history_; }
  // The last measurement of a restored day: the next arrows compare with it.
  void RestoreTrendReferences(double pressure, double temperature) {
    prevPressureTenth_ = RoundToTenth(pressure);
    prevTemperatureTenth_ = RoundToTenth(temperature);
  }

 private:
  void ChangeDay(const QDateTime& now);
  void Measure(const QDateTime& now, const CycleSettings& s);

  CycleHost& host_;
  QDate day_;
  bool graphsPrepared_ = false;
  PressureHistory history_;
  double prevPressureTenth_ = 0.0;
  double prevTemperatureTenth_ = 0.0;
};

}  // namespace kestrova::station
