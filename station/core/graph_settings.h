// The day graphs follow the settings: title, date line, colour, line width,
// stairs and dots as each key changes (and all of them when the file was
// read); the measurement interval set now, which judges the newest step of
// the line (where it breaks is the points' own spacing's to say); the
// automatic scale as its switch changes; the fixed limits when the general
// settings window closes; the limits and date line of a new day.
#pragma once

#include <QDate>
#include <QObject>
#include <functional>

#include "settings/settings_model.h"
#include "station/core/graph_model.h"

namespace kestrova::station {

// The "MeasurementInterval" setting in milliseconds; 0 for no measuring.
double IntervalMsecs(int measurementInterval);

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
