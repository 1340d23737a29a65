#include "web/web_service.h"

#include "web/station_feed.h"

namespace kestrova::web {

WebService::WebService(std::shared_ptr<StationFeed> feed, QObject* parent, ServerLimits limits)
    : QObject(parent), feed_(feed), server_(feed, limits), export_(feed) {
  export_.SetStatusListener([this](const ExportStatus& status) {
    // From the export's thread to the owner's.
    QMetaObject::invokeMethod(
        this, [this, status] { emit exportStatusChanged(status); }, Qt::QueuedConnection);
  });
}

WebService::~WebService() { export_.SetStatusListener({}); }

void WebService::Apply(const WebSettings& settings) {
  const ServerStatus before = server_.Status();
  if (!settings.enabled) {
    server_.Stop();
  } else if (before.state != ServerState::Running || before.address != settings.address ||
             before.port != settings.port) {
    server_.Start(settings.address, settings.port);
  }
  if (!(server_.Status() == before)) emit statusChanged(server_.Status());
  const ExportStatus exportBefore = export_.Status();
  export_.SetFolder(settings.exportFolder);
  if (!(export_.Status() == exportBefore)) emit exportStatusChanged(export_.Status());
}

}  // namespace kestrova::web
