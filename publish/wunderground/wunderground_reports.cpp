#include "publish/wunderground/wunderground_reports.h"

#include "platform/clock/clock.h"
#include "platform/format/text_format.h"

namespace kestrova::publish {

WundergroundReports::WundergroundReports(settings::SettingsModel& settings, std::function<QDateTime()> clock,
                                         QObject* parent)
    : QObject(parent),
      settings_(settings),
      clock_(std::move(clock)),
      publisher_({[this](const QString& reply) { emit replied(reply); },
                  [this](const QString& text) { emit skipped(text); }}) {}

void WundergroundReports::Send(const WeatherValues& values) {
  const QString stationId = platform::TrimBlanksAndControls(settings_.Values().wuStationId);
  if (stationId.isEmpty()) return;
  const QString password = platform::TrimBlanksAndControls(settings_.Values().wuPassword);
  if (password.isEmpty()) return;
  if (values.baromin.isEmpty() || values.tempf.isEmpty()) return;
  const QDateTime now = clock_ ? clock_() : platform::Now();
  publisher_.Send({stationId, password, UtcTimestamp(now), values.baromin, values.tempf});
}

}  // namespace kestrova::publish
