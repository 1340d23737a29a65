// The station's Weather Underground reports with the settings as they stand:
// the station ID and password trimmed, the time from the station's clock.
// One report at a time, off the caller's thread; replies come back as
// signals.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>

#include "publish/wunderground/wunderground.h"
#include "publish/wunderground/wunderground_publisher.h"
#include "settings/settings_model.h"

namespace kestrova::publish {

class WundergroundReports : public QObject {
  Q_OBJECT
 public:
  // The settings model outlives the reports; `clock` empty: the wall clock.
  explicit WundergroundReports(settings::SettingsModel& settings, std::function<QDateTime()> clock = {},
                               QObject* parent = nullptr);

  // Sends the station ID, password, UTC time and the two values as one
  // report. Sends nothing while the trimmed ID or password or either value
  // is empty. Returns at once; while the previous report still goes, nothing
  // is sent and skipped() says so.
  void Send(const WeatherValues& values);
  bool Running() const { return publisher_.Running(); }

 signals:
  // The reply text of a finished request (empty after a failure).
  void replied(const QString& reply);
  // A report left out because the previous one still goes.
  void skipped(const QString& text);

 private:
  settings::SettingsModel& settings_;
  std::function<QDateTime()> clock_;
  WundergroundPublisher publisher_;  // last: a request still going ends first
};

}  // namespace kestrova::publish
