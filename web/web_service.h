// The station's web side as one object for the program: the server and the
// exported folder on one feed, started, moved and stopped as the [Web]
// settings say, with their statuses as signals on the owner's thread.
//
// The program keeps one StationFeed, tells it what the station does (see
// station_feed.h) and calls Apply with the settings at start-up and whenever
// the window hands back new ones. The FTP upload takes the exported files
// that changed with Export().TakeChangedFiles().
#pragma once

#include <QObject>
#include <memory>

#include "web/server_status.h"
#include "web/site_export.h"
#include "web/web_server.h"
#include "web/web_settings.h"

namespace kestrova::web {

class StationFeed;

class WebService : public QObject {
  Q_OBJECT
 public:
  explicit WebService(std::shared_ptr<StationFeed> feed, QObject* parent = nullptr, ServerLimits limits = {});
  ~WebService() override;

  // Starts the server (or moves it to another address or port) when
  // enabled, stops it when not; sets the export folder. A server that cannot
  // listen stays off and says why in its status; the station goes on.
  void Apply(const WebSettings& settings);

  const ServerStatus& Status() const { return server_.Status(); }
  ExportStatus CurrentExportStatus() const { return export_.Status(); }
  WebServer& Server() { return server_; }
  SiteExport& Export() { return export_; }

 signals:
  void statusChanged(const kestrova::web::ServerStatus& status);
  void exportStatusChanged(const kestrova::web::ExportStatus& status);

 private:
  std::shared_ptr<StationFeed> feed_;
  WebServer server_;
  SiteExport export_;
};

}  // namespace kestrova::web
