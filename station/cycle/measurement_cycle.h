// The station's measurement cycle: the day change, the three schedules,
// averaging, smoothing, offsets and trend arrows. The station's core
// implements CycleHost and calls Tick() once per handled second.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "sensor/sensor_types.h"
#include "station/cycle/day_record.h"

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

// What the cycle asks of the station around it (the station's core).
class CycleHost {
 public:
  virtual ~CycleHost() = default;
  virtual CycleSettings TickSettings() = 0;
  // The average of `count` single readings without offsets, and the
  // offsets kept in the sensor, handed to `done` when they are there (at
  // once or later; nullopt when the sensor delivered none).
  using ReadingDone = std::function<void(const std::optional<SensorReading>& reading, const SensorOffsets& offsets)>;
  virtual void RequestReading(int count, ReadingDone done) = 0;
  // The measuring day `day` is over (its files are saved, the graphs and
  // the list start again); `newDay` begins.
  virtual void CloseDay(const QDate& day, const QDate& newDay) = 0;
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

class MeasurementCycle {
 public:
  explicit MeasurementCycle(CycleHost& host) : host_(host) {}

  // One tick at the wall-clock time `now`. The day changes when the date of
  // a tick is later than the measuring day, whatever minute it is (a clock
  // that jumps over midnight, a machine that slept through it). A due
  // measurement is asked for; the uploads of the same tick follow it once
  // it is there, so they carry it. Each step is isolated: a failure in one
  // (an unwritable picture, an upload error) does not skip the rest.
  void Tick(const QDateTime& now);

  // The measuring day the daily files are named after.
  QDate Day() const { return day_; }
  void SetDay(const QDate& day) { day_ = day; }

  PressureHistory& History() { return history_; }
  // The last measurement of a restored day: the next arrows compare with it.
  void RestoreTrendReferences(double pressure, double temperature) {
    previousPressure_ = pressure;
    previousTemperature_ = temperature;
  }

 private:
  void Measured(const QDateTime& now, const CycleSettings& s, const std::optional<SensorReading>& reading,
                const SensorOffsets& offsets);
  void Upload(bool ftp, bool wunderground);

  CycleHost& host_;
  QDate day_;
  PressureHistory history_;
  // The values the next trends start from (measurement::TrendBetween).
  double previousPressure_ = 0.0;
  double previousTemperature_ = 0.0;
};

}  // namespace kestrova::station
