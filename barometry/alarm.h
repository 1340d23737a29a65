// The barometer's alarms: a rapid fall of the pressure and, when set, a high
// and a low limit.
//
// A small state machine takes each new tendency and pressure and says which
// alarms were raised and which cleared. Each alarm is raised once when its
// threshold is reached and cleared once when the value is back past the
// threshold by the hysteresis, so a value hovering at the threshold does not
// raise it over and over.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "barometry/tendency.h"

namespace kestrova::barometry {

enum class AlarmKind {
  FallingQuickly,      // the 3-hour change at or below -fallQuicklyHpa
  FallingVeryRapidly,  // at or below -fallVeryRapidlyHpa
  High,                // the pressure at or above the high limit
  Low,                 // at or below the low limit
  // No measurement for the time the user set (the sensor gone or silent, the
  // station stopped measuring): raised by the station, not by the monitor.
  DataStopped,
};

// The alarms on the pressure, which the monitor keeps.
inline constexpr AlarmKind kAlarmKinds[] = {AlarmKind::FallingQuickly, AlarmKind::FallingVeryRapidly, AlarmKind::High,
                                            AlarmKind::Low};
inline constexpr int kAlarmKindCount = static_cast<int>(AlarmKind::DataStopped) + 1;

// The word a published field, a log line and the command use:
// "falling_quickly", "falling_very_rapidly", "high", "low", "data_stopped".
QString AlarmKindKey(AlarmKind kind);

// Every alarm is off until the user turns it on: an ordinary storm raises
// nothing on a station whose barometer was never set up.
struct AlarmSettings {
  bool fallEnabled = false;
  double fallQuicklyHpa = 3.6;      // in 3 hours
  double fallVeryRapidlyHpa = 6.0;  // in 3 hours
  double fallHysteresisHpa = 0.3;
  std::optional<double> highLimitHpa;  // none: no high alarm
  std::optional<double> lowLimitHpa;   // none: no low alarm
  double limitHysteresisHpa = 0.5;
};

struct AlarmEvent {
  AlarmKind kind;
  bool raised;  // false: cleared
  // hPa: the 3-hour change for a fall, the pressure for a limit; minutes
  // without a measurement for DataStopped.
  double value;
  double threshold;  // the threshold it was raised at (negative for a fall), in the value's unit

  friend bool operator==(const AlarmEvent&, const AlarmEvent&) = default;
};

class AlarmMonitor {
 public:
  explicit AlarmMonitor(AlarmSettings settings = {}) : settings_(settings) {}

  // Takes the newest tendency and pressure (hPa; the pressure shown, so that
  // the limits mean what the user sees) and returns what changed, raised
  // before cleared. An unknown tendency leaves the fall alarms as they are.
  // An alarm whose setting is gone (a limit removed, the fall alarm turned
  // off) is cleared.
  std::vector<AlarmEvent> Update(const Tendency& tendency, double pressureHpa);

  bool Active(AlarmKind kind) const { return active_[static_cast<int>(kind)]; }

  const AlarmSettings& Settings() const { return settings_; }
  // New settings take effect at the next Update.
  void SetSettings(const AlarmSettings& settings) { settings_ = settings; }

 private:
  // One alarm: raised at `raiseAt` or beyond, cleared once back by more than
  // `hysteresis`; `beyondIsHigher` says which way is beyond. No threshold
  // (nullopt) clears an active alarm.
  void Step(AlarmKind kind, double value, std::optional<double> raiseAt, double hysteresis, bool beyondIsHigher,
            std::vector<AlarmEvent>& events);

  AlarmSettings settings_;
  bool active_[4] = {};
  double raisedAt_[4] = {};  // the threshold each active alarm was raised at
};

// The arguments a user's alarm command gets, in this order: "raised" or
// "cleared", the kind's key, the value and the threshold in hPa (minutes for
// data_stopped; decimal point, two decimals), and the time (ISO 8601 with its
// UTC offset).
QStringList AlarmCommandArguments(const AlarmEvent& event, const QDateTime& time);

}  // namespace kestrova::barometry
