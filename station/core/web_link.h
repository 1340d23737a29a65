// The station's web side, fed by the core: the web server and the exported
// folder (web::WebService) on one StationFeed. The feed is told what the
// station does from the core's signals: each measurement of this run, the
// day's list as the record holds it (restored from the journal at the start,
// empty at the day change), failed measurements, the uploads done and failed
// per service, the language and the measurement interval. The server follows
// section [Web] of the settings model; the history (week, month and year,
// past days) is the archive named by section [Archive], read through readers
// of its own.
//
// Everything here runs on the station's thread and returns at once: what
// the feed is told is handed to a thread of its own, which updates the feed
// (the documents, the day's list, the event-stream clients' queues) in the
// order it happened; the server answers on its own threads, the export
// writes on its own, the archive's row count is taken on a thread of its
// own. None of them is ever waited for by the tick or a window, whatever the
// load on the server.
//
// With [Web] FtpUpload set, the exported files that changed go with each FTP
// upload run of the station, after the pictures; a run that fails hands
// them back for the next one.
#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "language/language.h"
#include "measurement/measurement.h"
#include "platform/threads/serial_worker.h"
#include "publish/ftp/ftp_uploader.h"
#include "web/station_feed.h"
#include "web/web_service.h"
#include "web/web_settings.h"

namespace kestrova::station {

class Station;
class ArchiveHistory;

class WebLink : public QObject {
  Q_OBJECT
 public:
  // The station outlives the link. Nothing is served until the settings say
  // so (section [Web], read with the settings file).
  explicit WebLink(Station& station, web::ServerLimits limits = {}, QObject* parent = nullptr);
  ~WebLink() override;
  WebLink(const WebLink&) = delete;
  WebLink& operator=(const WebLink&) = delete;

  web::WebService& Service() { return *service_; }
  const std::shared_ptr<web::StationFeed>& Feed() const { return feed_; }

  // Section [Web] as the settings model holds it.
  const web::WebSettings& Settings() const;
  // New settings (from the window): kept in the settings model, written
  // with the settings file, and applied at once.
  void SetSettings(const web::WebSettings& settings);

  // What the station judges of the pressure, for the page and /api/current:
  // the tendency, forecast and alarm (none when not judged). Handed to the
  // feed in order with the measurements.
  void ShowOutlook(std::optional<web::Tendency> tendency, std::optional<web::Forecast> forecast,
                   std::optional<web::Alarm> alarm);
  // The station's barometer, after each of its changes.
  void FollowBarometer();
  // Whether the sensor delivers, after each change of its state or of the
  // values' freshness.
  void FollowSensor();

  // The history handed to the feed last (null: none).
  std::shared_ptr<const ArchiveHistory> History() const { return history_; }
  // What the feed was told is not all in it yet (tests wait for it).
  bool FeedBusy() const;

 private:
  // `change` made to the feed on its thread, after those handed over before.
  void ToFeed(std::function<void(web::StationFeed&)> change);
  void CountUpload(const char* service, bool done);
  void ShowArchiveRows(std::optional<qint64> rows);
  void ApplyWebSettings();
  void FollowGeneralSettings();
  // A history for the station's record (its archive and its name there),
  // at the start and when either changed.
  void FollowArchive();
  void CountArchiveRows();
  // The feed's day list made the record's again (the day restored from the
  // journal, the day change, a measurement of another date).
  void QueueDaySync();
  void SyncDay();
  void Measured(const measurement::Measurement& m);
  // The pressure the page leads with for a station pressure; none with no height set.
  std::optional<web::ShownPressure> Shown(double stationHpa) const;
  std::vector<publish::FtpSlot> TakeSiteFiles();
  void GiveBackSiteFiles(const std::vector<publish::FtpSlot>& files);

  Station& station_;
  std::shared_ptr<web::StationFeed> feed_;
  std::unique_ptr<web::WebService> service_;
  // After the service: it ends first, and the feed is told nothing more.
  // The feed's changes run there one after another, in the order they came;
  // what is left at the end is of no use to a server that stops.
  platform::SerialWorker feedWorker_{"web-feed"};
  // What the feed was told last.
  std::optional<language::Language> language_;
  int intervalSeconds_ = -1;
  std::optional<qint64> archiveRows_;
  std::optional<web::ShownPressure> shown_;
  std::optional<web::SensorStatus> sensor_;
  std::shared_ptr<const ArchiveHistory> history_;
  QTimer rowCountDelay_;
  platform::SerialWorker rowCounter_{"web-rows"};
  bool counting_ = false;
  bool countAgain_ = false;
  bool daySyncQueued_ = false;
  std::optional<bool> mqttTaken_;  // what MQTT did with the measurement coming
};

}  // namespace kestrova::station
