#include "station/core/web_link.h"

#include <QTimer>
#include <utility>

#include "archive/station_record.h"
#include "barometry/texts.h"
#include "language/language.h"
#include "measurement/schedules.h"
#include "platform/threads/answer.h"
#include "station/core/station.h"
#include "station/core/web_history.h"
#include "web/station_feed.h"

namespace kestrova::station {
namespace {

using settings::SettingKey;

// Rows reach the archive on its writer's thread a moment after the
// measurement: they are counted a little later.
constexpr int kRowCountDelayMs = 1000;

const char kFtp[] = "ftp";
const char kWunderground[] = "wunderground";
const char kMqtt[] = "mqtt";

}  // namespace

WebLink::WebLink(Station& station, web::ServerLimits limits, QObject* parent)
    : QObject(parent),
      station_(station),
      feed_(std::make_shared<web::StationFeed>()),
      service_(std::make_unique<web::WebService>(feed_, nullptr, limits)) {
  settings::SettingsModel& settings = station_.Settings();
  connect(&settings, &settings::SettingsModel::loaded, this, [this] {
    FollowGeneralSettings();
    ApplyWebSettings();
  });
  connect(&settings, &settings::SettingsModel::changedKey, this, [this](SettingKey key) {
    switch (key) {
      case SettingKey::Language:
      case SettingKey::MeasurementInterval: return FollowGeneralSettings();
      case SettingKey::WebSection: return ApplyWebSettings();
      default: return;
    }
  });
  // The history reads the station's record where the station writes it.
  connect(&station_.ArchiveRecord(), &archive::StationRecord::changed, this, &WebLink::FollowArchive);

  // A measurement MQTT took: sent, or kept back (counted failed) while the
  // broker is away. Counted with the measurement it is about.
  connect(&station_.Mqtt(), &publish::MqttPublisher::measurementTaken, this, [this](bool sent) { mqttTaken_ = sent; });
  connect(&station_, &Station::measurementAdded, this, &WebLink::Measured);
  connect(&station_.Barometer(), &BarometerLink::changed, this, &WebLink::FollowBarometer);
  connect(&station_, &Station::sensorStateChanged, this, &WebLink::FollowSensor);
  connect(&station_, &Station::sensorSearched, this, &WebLink::FollowSensor);
  connect(&station_.Freshness(), &DataWatch::staleChanged, this, &WebLink::FollowSensor);
  connect(&station_, &Station::measurementFailed, this,
          [this] { ToFeed([](web::StationFeed& feed) { feed.CountFailedMeasurement(); }); });
  // The day starts anew (the day change, and the start before the journal's
  // day is restored).
  connect(&station_.Record(), &DayRecord::cleared, this, &WebLink::QueueDaySync);

  connect(&station_.Ftp(), &publish::FtpUploads::finished, this, [this](publish::FtpRunResult result) {
    // The FTP window's test of the login is no upload.
    if (station_.Ftp().LastRunWasTest() || result == publish::FtpRunResult::NotStarted) return;
    CountUpload(kFtp, result == publish::FtpRunResult::Finished);
  });
  connect(&station_.Wunderground(), &publish::WundergroundReports::replied, this, [this](const QString& reply) {
    // The service answers "success"; anything else (an error text, nothing
    // after a failure to connect) is a report it did not take.
    CountUpload(kWunderground, reply.trimmed().startsWith(QLatin1String("success"), Qt::CaseInsensitive));
  });
  station_.Ftp().SetExtraFiles({[this] { return TakeSiteFiles(); },
                                [this](const std::vector<publish::FtpSlot>& files) { GiveBackSiteFiles(files); }});

  rowCountDelay_.setSingleShot(true);
  rowCountDelay_.setInterval(kRowCountDelayMs);
  connect(&rowCountDelay_, &QTimer::timeout, this, &WebLink::CountArchiveRows);

  FollowGeneralSettings();
  FollowArchive();
  FollowSensor();
}

WebLink::~WebLink() {
  // The uploads outlive the link: no more files from here.
  station_.Ftp().SetExtraFiles({});
}

bool WebLink::FeedBusy() const { return feedWorker_.Busy(); }

void WebLink::ToFeed(std::function<void(web::StationFeed&)> change) {
  feedWorker_.Post([feed = feed_, change = std::move(change)] { change(*feed); });
}

void WebLink::ShowOutlook(std::optional<web::Tendency> tendency, std::optional<web::Forecast> forecast,
                          std::optional<web::Alarm> alarm) {
  ToFeed([tendency = std::move(tendency), forecast = std::move(forecast),
          alarm = std::move(alarm)](web::StationFeed& feed) {
    if (feed.State()->snapshot.tendency != tendency) feed.SetTendency(tendency);
    if (feed.State()->snapshot.forecast != forecast) feed.SetForecast(forecast);
    if (feed.State()->snapshot.alarm != alarm) feed.SetAlarm(alarm);
  });
}

std::optional<web::ShownPressure> WebLink::Shown(double stationHpa) const {
  const HeadlinePressure headline = station_.Barometer().Headline(stationHpa);
  if (!headline.chosen) return std::nullopt;
  const auto kind = headline.kind == barometry::PressureKind::SeaLevel    ? web::PressureKind::SeaLevel
                    : headline.kind == barometry::PressureKind::Altimeter ? web::PressureKind::Altimeter
                                                                          : web::PressureKind::Station;
  return web::ShownPressure{kind, headline.Value(), barometry::Symbol(headline.unit), headline.hpa};
}

void WebLink::FollowSensor() {
  web::SensorStatus sensor;
  switch (station_.SensorStatus()) {
    case SensorState::Measuring: sensor.state = QStringLiteral("measuring"); break;
    case SensorState::NotAnswering: sensor.state = QStringLiteral("not-answering"); break;
    case SensorState::NotFound:
      sensor.state = station_.SensorFound() ? QStringLiteral("no-access") : QStringLiteral("not-found");
      break;
  }
  sensor.stale = station_.Freshness().Stale();
  sensor.up = station_.SensorStatus() == SensorState::Measuring && !sensor.stale;
  if (sensor == sensor_) return;
  sensor_ = sensor;
  ToFeed([sensor](web::StationFeed& feed) { feed.SetSensor(sensor); });
}

void WebLink::FollowBarometer() {
  // The day's list and the archive keep the station pressure; the page and
  // /api/current lead with the pressure the user chose, and the barometer
  // adds its judgement.
  const BarometerLink& barometer = station_.Barometer();
  const barometry::TextLanguage language = BarometerLink::CurrentTextLanguage();
  if (const auto& last = station_.LastMeasured()) {
    auto shown = Shown(last->pressure);
    if (shown != shown_) {
      shown_ = shown;
      ToFeed([shown](web::StationFeed& feed) { feed.SetShownPressure(shown); });
    }
  }
  std::optional<web::Alarm> alarm;
  const QStringList active = barometer.ActiveAlarms();
  // The page puts its own label in front of the words.
  if (!active.isEmpty()) alarm = web::Alarm{true, active.join(u','), barometer.AlarmWords(language)};
  const std::optional<barometry::BarometerReading>& latest = barometer.Latest();
  if (!latest) return ShowOutlook(std::nullopt, std::nullopt, std::move(alarm));
  std::optional<web::Tendency> tendency;
  if (latest->tendency.known) {
    tendency = web::Tendency{latest->tendency.changeHpa, barometry::TendencyWordKey(latest->tendency.word),
                             barometry::TendencyText(latest->tendency, language)};
  }
  std::optional<web::Forecast> forecast;
  if (latest->forecast) {
    forecast = web::Forecast{QString(QChar::fromLatin1(latest->forecast->letter)),
                             barometry::ForecastText(latest->forecast->letter, language)};
  }
  ShowOutlook(std::move(tendency), std::move(forecast), std::move(alarm));
}

void WebLink::CountUpload(const char* service, bool done) {
  ToFeed([service, done](web::StationFeed& feed) { feed.CountUpload(QString::fromLatin1(service), done); });
}

const web::WebSettings& WebLink::Settings() const { return station_.Settings().Section(web::kWebSection); }

void WebLink::SetSettings(const web::WebSettings& settings) {
  // The same settings again start a server that could not listen before.
  if (settings == Settings()) return ApplyWebSettings();
  station_.Settings().SetSection(web::kWebSection, settings);
}

void WebLink::ApplyWebSettings() { service_->Apply(Settings()); }

void WebLink::FollowGeneralSettings() {
  const settings::StationSettings& v = station_.Settings().Values();
  const language::Language language = language::LanguageOf(v.language);
  if (language != language_) {
    language_ = language;
    ToFeed([language](web::StationFeed& feed) { feed.SetLanguage(language); });
  }
  const int interval = measurement::MeasurementIntervalSeconds(v.measurementInterval);
  if (interval != intervalSeconds_) {
    intervalSeconds_ = interval;
    ToFeed([interval](web::StationFeed& feed) { feed.SetMeasurementInterval(interval); });
  }
}

void WebLink::FollowArchive() {
  const archive::StationRecord& record = station_.ArchiveRecord();
  // Before the settings file is read, the archive it names is not known.
  if (!record.Known()) return;
  if (record.Settings().backend == archive::Backend::Sqlite && record.SqlitePath().isEmpty()) {
    history_.reset();  // no home: no archive
  } else {
    history_ = std::make_shared<ArchiveHistory>(record.Stores(), record.Identity());
  }
  ToFeed([history = history_](web::StationFeed& feed) { feed.SetHistory(history); });
  CountArchiveRows();
}

void WebLink::CountArchiveRows() {
  if (!history_) return ShowArchiveRows(std::nullopt);
  if (counting_) {
    countAgain_ = true;
    return;
  }
  countAgain_ = false;
  counting_ = true;
  auto history = history_;
  platform::RunThenAnswer(
      rowCounter_, this, [history, today = station_.Today()] { return history->RowCount(today); },
      [this, history](std::optional<qint64> rows) {
        counting_ = false;
        // A count of an archive given up meanwhile is not shown.
        if (history == history_) ShowArchiveRows(rows);
        if (countAgain_) CountArchiveRows();
      });
}

void WebLink::ShowArchiveRows(std::optional<qint64> rows) {
  if (rows == archiveRows_) return;
  archiveRows_ = rows;
  ToFeed([rows](web::StationFeed& feed) { feed.SetArchiveRows(rows); });
}

void WebLink::Measured(const measurement::Measurement& m) {
  shown_ = Shown(m.pressure);
  ToFeed([m, shown = shown_](web::StationFeed& feed) { feed.AddMeasurement(m, shown); });
  // What MQTT did with it (told before the measurement was added).
  if (const std::optional<bool> sent = std::exchange(mqttTaken_, std::nullopt)) CountUpload(kMqtt, *sent);
  // A measurement of another date than the measuring day (a clock set back
  // over midnight) starts a list of its own in the feed, and is not in the
  // record: the record's day is put back.
  if (m.time.date() != station_.Day()) QueueDaySync();
  if (history_) rowCountDelay_.start();
}

void WebLink::QueueDaySync() {
  // Once the record's change has run its course: a day restored from the
  // journal is in it after the start that cleared it.
  if (daySyncQueued_) return;
  daySyncQueued_ = true;
  QMetaObject::invokeMethod(this, &WebLink::SyncDay, Qt::QueuedConnection);
}

void WebLink::SyncDay() {
  daySyncQueued_ = false;
  const DayRecord& record = station_.Record();
  std::vector<measurement::Measurement> measurements;
  measurements.reserve(size_t(record.Count()));
  for (int i = 0; i < record.Count(); ++i) measurements.push_back(record.At(i));
  ToFeed([date = station_.Day(), measurements = std::move(measurements)](web::StationFeed& feed) {
    feed.StartDay(date, measurements);
  });
}

std::vector<publish::FtpSlot> WebLink::TakeSiteFiles() {
  web::SiteExport& site = service_->Export();
  const QString folder = site.Folder();
  if (!Settings().ftpUpload || folder.isEmpty()) return {};
  std::vector<publish::FtpSlot> files;
  for (const QString& name : site.TakeChangedFiles()) files.push_back({true, name, folder + '/' + name});
  return files;
}

void WebLink::GiveBackSiteFiles(const std::vector<publish::FtpSlot>& files) {
  QStringList names;
  for (const publish::FtpSlot& file : files) names << file.remoteName;
  service_->Export().ReturnChangedFiles(names);
}

}  // namespace kestrova::station
