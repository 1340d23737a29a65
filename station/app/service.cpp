#include "station/app/service.h"

#include <cstdio>

#include "station/core/web_link.h"

namespace kestrova::station {

StationService::StationService(CoreSeams seams) : station_(settings_, std::move(seams)) {
  QObject::connect(&station_, &Station::notice, &station_, [](const QString& text, const QString& caption) {
    std::fprintf(stderr, "kestrova: %s: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
  });
  // The web server's status (a port in use, say) and a failed export, where
  // a window would show them.
  QObject::connect(&station_.Web().Service(), &web::WebService::statusChanged, &station_,
                   [](const web::ServerStatus& status) {
                     std::fprintf(stderr, "kestrova: web server: %s\n", qUtf8Printable(web::ServerStatusText(status)));
                   });
  QObject::connect(
      &station_.Web().Service(), &web::WebService::exportStatusChanged, &station_, [](const web::ExportStatus& status) {
        if (status.state == web::ExportState::Failed)
          std::fprintf(stderr, "kestrova: web export: %s\n", qUtf8Printable(web::ExportStatusText(status)));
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
