// The day graphs follow the settings: title, date line, colour, line width,
// stairs and dots as each key changes (and all of them when the file was
// read); where the line breaks, as the measurement interval changes; the
// automatic scale as its switch changes; the fixed limits when the general
// settings window closes; the limits and date line of a new day.
#pragma once

#include <QDate>
#include <QObject>
#include <functional>

#include "settings/settings_model.h"
#include "station/core/graph_model.h"

namespace kestrova::station {

// The graphs break their line where more than this many measurement
// intervals passed without a point (the sensor gone, the station stopped);
// one or two missed measurements are bridged.
inline constexpr double kGapIntervals = 2.5;
// The gap for the "MeasurementInterval" setting; infinite for no measuring.
double GapMsecs(int measurementInterval);

class GraphSettings : public QObject {
  Q_OBJECT
 public:
  // All of them outlive this object; `today` names the date of the date line.
  GraphSettings(settings::SettingsModel& settings, GraphModel& pressure, GraphModel& temperature,
                std::function<QDate()> today, QObject* parent = nullptr);

  // Every key the graphs follow, as it stands.
  void ApplyAll();
  // The automatic-scale switch of one graph: with it on and a point shown,
  // the automatic scale; otherwise the fixed limits.
  void ApplyAutomaticScaleSwitch(Quantity quantity);
  // Where automatic scale is off, the fixed limits.
  void ApplyFixedLimits();
  // With it on, the automatic scale of both graphs (after a measurement).
  void FollowData();
  // Both graphs start again for `day`, with the date texts and limits.
  void Prepare(const QDate& day);

 private:
  void Changed(settings::SettingKey key);

  settings::SettingsModel& settings_;
  GraphModel& pressure_;
  GraphModel& temperature_;
  std::function<QDate()> today_;
};

}  // namespace kestrova::station
