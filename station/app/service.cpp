#include "station/app/service.h"

#include "platform/log/log.h"
#include "station/core/web_link.h"

namespace kestrova::station {

StationService::StationService(CoreSeams seams) : station_(settings_, std::move(seams)) {
  QObject::connect(&station_, &Station::notice, &station_, [](const QString& text, const QString& caption) {
    platform::Log(platform::LogPriority::Error, caption + ": " + text);
  });
  // The web server's status (a port in use, say) and a failed export, where
  // a window would show them.
  QObject::connect(&station_.Web().Service(), &web::WebService::statusChanged, &station_,
                   [](const web::ServerStatus& status) {
                     platform::Log(status.state == web::ServerState::Running || status.state == web::ServerState::Off
                                       ? platform::LogPriority::Notice
                                       : platform::LogPriority::Warning,
                                   "web server: " + web::ServerStatusText(status));
                   });
  QObject::connect(&station_.Web().Service(), &web::WebService::exportStatusChanged, &station_,
                   [](const web::ExportStatus& status) {
                     if (status.state == web::ExportState::Failed)
                       platform::Log(platform::LogPriority::Warning, "web export: " + web::ExportStatusText(status));
                   });
}

void StationService::Start() { station_.Start(); }

bool StationService::Close(QString* failedPath) {
  // Measuring stops first: a reading under way is not kept, so the day's
  // files hold every journalled row. Today's journal stays.
  station_.Close();
  station_.SaveDay();
  return station_.SaveSettings(failedPath);
}

}  // namespace kestrova::station
