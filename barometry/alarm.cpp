#include "barometry/alarm.h"

#include <algorithm>

namespace kestrova::barometry {

QString AlarmKindKey(AlarmKind kind) {
  switch (kind) {
    case AlarmKind::FallingQuickly: return QStringLiteral("falling_quickly");
    case AlarmKind::FallingVeryRapidly: return QStringLiteral("falling_very_rapidly");
    case AlarmKind::High: return QStringLiteral("high");
    case AlarmKind::Low: return QStringLiteral("low");
    case AlarmKind::DataStopped: return QStringLiteral("data_stopped");
  }
  return {};
}

void AlarmMonitor::Step(AlarmKind kind, double value, std::optional<double> raiseAt, double hysteresis,
                        bool beyondIsHigher, std::vector<AlarmEvent>& events) {
  bool& active = active_[static_cast<int>(kind)];
  double& raisedAt = raisedAt_[static_cast<int>(kind)];
  if (!raiseAt) {
    if (active) events.push_back({kind, false, value, raisedAt});
    active = false;
    return;
  }
  const double sign = beyondIsHigher ? 1 : -1;
  // Measured beyond the threshold: positive past it.
  const double past = sign * (value - *raiseAt);
  if (!active && past >= 0) {
    active = true;
    raisedAt = *raiseAt;
    events.push_back({kind, true, value, *raiseAt});
  } else if (active && past < -std::max(hysteresis, 0.0)) {
    active = false;
    events.push_back({kind, false, value, *raiseAt});
  }
}

std::vector<AlarmEvent> AlarmMonitor::Update(const Tendency& tendency, double pressureHpa) {
  std::vector<AlarmEvent> events;
  const AlarmSettings& s = settings_;
  if (tendency.known || !s.fallEnabled) {
    auto fallAt = [&](double size) { return s.fallEnabled ? std::optional<double>(-size) : std::nullopt; };
    const double change = tendency.known ? tendency.changeHpa : 0;
    Step(AlarmKind::FallingQuickly, change, fallAt(s.fallQuicklyHpa), s.fallHysteresisHpa, false, events);
    Step(AlarmKind::FallingVeryRapidly, change, fallAt(s.fallVeryRapidlyHpa), s.fallHysteresisHpa, false, events);
  }
  Step(AlarmKind::High, pressureHpa, s.highLimitHpa, s.limitHysteresisHpa, true, events);
  Step(AlarmKind::Low, pressureHpa, s.lowLimitHpa, s.limitHysteresisHpa, false, events);
  // Raised first: a notification of what starts comes before one of what ends.
  std::stable_partition(events.begin(), events.end(), [](const AlarmEvent& e) { return e.raised; });
  return events;
}

QStringList AlarmCommandArguments(const AlarmEvent& event, const QDateTime& time) {
  return {event.raised ? QStringLiteral("raised") : QStringLiteral("cleared"), AlarmKindKey(event.kind),
          QString::number(event.value, 'f', 2), QString::number(event.threshold, 'f', 2), time.toString(Qt::ISODate)};
}

}  // namespace kestrova::barometry
