#include "station/core/station.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>

#include "archive/archive_settings.h"
#include "barometry/reduction.h"
#include "barometry/units.h"
#include "language/language.h"
#include "measurement/measurement_text.h"
#include "platform/clock/clock.h"
#include "platform/folders/folders.h"
#include "platform/format/text_format.h"
#include "platform/log/log.h"
#include "platform/threads/answer.h"
#include "platform/usb/usb_watcher.h"
#include "publish/wunderground/wunderground.h"
#include "sensor/hid_unit.h"
#include "settings/graph_color.h"
#include "station/core/day_file_rows.h"
#include "station/core/web_link.h"
#include "station/journal/day_journal.h"
#include "station/journal/journal_recovery.h"
#include "station/list/list_files.h"
#include "station/pictures/instrument_texts.h"
#include "web/web_settings.h"

namespace kestrova::station {

namespace {

using settings::SettingKey;
using settings::StationSettings;

void Warn(const QString& line) { platform::Log(platform::LogPriority::Warning, line); }

StationFolders WithStandardFolders(StationFolders folders) {
  if (folders.settings.isEmpty()) folders.settings = platform::SettingsFolder();
  if (folders.data.isEmpty()) folders.data = platform::DataFolder();
  if (folders.journal.isEmpty()) folders.journal = journal::DefaultJournalFolder();
  return folders;
}

}  // namespace

Station::Station(settings::SettingsModel& settings, CoreSeams seams, QObject* parent)
    : QObject(parent),
      settings_(settings),
      seams_(std::move(seams)),
      folders_(WithStandardFolders(seams_.folders)),
      journal_(std::make_unique<journal::DayJournal>(folders_.journal)),
      archiveRecord_(settings, folders_.archive, folders_.journal),
      archive_(archiveRecord_, folders_.journal, [this](const QDate& day) { return journal_->Retire(day); }),
      sensor_(seams_.hid),
      ftp_(settings, seams_.ftpSessions),
      wunderground_(settings, seams_.clock) {
  // Every tick arms the next one for just after the next wall-clock second
  // begins (ArmTimer).
  if (!seams_.ticks) ownTicks_ = std::make_unique<PreciseTickScheduler>();
  ticks_ = seams_.ticks ? seams_.ticks : ownTicks_.get();
  ticks_->SetTick([this] { Timer1Timer(); });

  // The sensor's notices: the program shows them (a message box, or a line
  // on stderr without a screen).
  connect(&sensor_, &SensorWorker::notice, this, &Station::notice);
  connect(&archive_, &ArchiveLink::statusChanged, this, &Station::archiveStatusChanged);
  connect(&sensor_, &SensorWorker::idle, this, [this] {
    if (tickWaiting_) {
      tickWaiting_ = false;
      Timer1Timer();
    }
  });
  // One holder of the language: the settings; the texts follow it.
  connect(&settings_, &settings::SettingsModel::changedKey, this, [this](SettingKey key) {
    if (key == SettingKey::Language) language::SetCurrentLanguage(settings_.Values().language);
    if (key == SettingKey::MqttSection) mqtt_.Configure(MqttSettings(), serialNumber_);
  });
  connect(&settings_, &settings::SettingsModel::loaded, this,
          [this] { language::SetCurrentLanguage(settings_.Values().language); });
  graphSettings_.ApplyAll();
  // The barometer's face follows its settings at once (the pressure chosen,
  // its unit); the faces fade once their values are no longer current.
  connect(&barometer_, &BarometerLink::changed, this, &Station::ShowBarometerFace);
  connect(&dataWatch_, &DataWatch::staleChanged, this, &Station::ShowFreshness);
  connect(&dataWatch_, &DataWatch::missed, this, [this](int count) {
    for (int i = 0; i < count; ++i) emit measurementFailed();
  });
  connect(&dataWatch_, &DataWatch::checked, this,
          [this](const QDateTime& now) { barometer_.CheckSilence(now, dataWatch_.LastData()); });
  LogStart(folders_.settings + QString::fromUtf16(settings::kSettingsFileName), folders_.data, folders_.journal);
  FollowStation(status_, *this);
  web_ = std::make_unique<WebLink>(*this);
  OpenSensor();
}

Station::~Station() {
  usbWatcher_.reset();
  ticks_->Disarm();
  ticks_->SetTick({});
}

QDateTime Station::Now() const { return seams_.clock ? seams_.clock() : platform::Now(); }

// ---- the sensor -------------------------------------------------------------

void Station::OpenSensor() {
  sensor_.Open([this](const SensorOpened& opened) { SensorOpenedNow(opened); });
}

void Station::SensorOpenedNow(const SensorOpened& opened) {
  sensorOpen_ = opened.open;
  sensorFound_ = opened.found;
  sensorPath_ = opened.path;
  offsets_ = opened.offsets;
  const QString serial = opened.open ? opened.serialNumber : QString();
  if (serial != serialNumber_) {
    serialNumber_ = serial;
    mqtt_.Configure(MqttSettings(), serialNumber_);
  }
  dataWatch_.FollowAsking();
  SetSensorState(opened.open ? SensorState::Measuring : SensorState::NotFound);
  if (opened.open) {
    // A sensor (re)opened starts the smoothing afresh.
    cycle_.History().Clear();
    if (started_ && !closed_ && !paused_) ArmTimer();
  }
  emit sensorSearched(opened.found);
}

void Station::SetSensorState(SensorState state) {
  // The discovered sensors are unavailable while the sensor is gone or
  // silent; the next measurement brings them back.
  if (state != SensorState::Measuring) mqtt_.SetSensorAvailable(false);
  if (state == sensorState_) return;
  sensorState_ = state;
  emit sensorStateChanged(state);
}

void Station::UsbArrival(std::uint16_t vendorId, std::uint16_t productId) {
  if (!sensor::IsSensorIds(vendorId, productId) || closed_) return;
  OpenSensor();
}

void Station::UsbRemoval(std::uint16_t vendorId, std::uint16_t productId) {
  if (!sensor::IsSensorIds(vendorId, productId)) return;
  ticks_->Disarm();
  sensorOpen_ = false;
  sensorFound_ = false;
  sensorPath_.clear();
  sensor_.Close();
  dataWatch_.FollowAsking();
  SetSensorState(SensorState::NotFound);
}

void Station::CreateUsbWatcher() {
  if (!seams_.watchUsb) return;
  usbWatcher_ = std::make_unique<platform::TUsbClass>();
  // The sensor needs a moment after it appears before it answers; the
  // search waits a second without holding up the station.
  usbWatcher_->OnUsbArrival = [this](platform::TUsbClass*, std::uint16_t vendorId, std::uint16_t productId) {
    QTimer::singleShot(1000, this, [this, vendorId, productId] { UsbArrival(vendorId, productId); });
  };
  usbWatcher_->OnUsbRemoval = [this](platform::TUsbClass*, std::uint16_t vendorId, std::uint16_t productId) {
    UsbRemoval(vendorId, productId);
  };
}

void Station::WriteOffsets(long double pressure, long double temperature, std::function<void(bool)> done) {
  sensor_.WriteOffsets(pressure, temperature,
                       [this, done = std::move(done)](bool written, const sensor::SensorOffsets& offsets) {
                         offsets_ = offsets;
                         if (done) done(written);
                       });
}

void Station::ReadDeviceInfo(std::function<void(const SensorDeviceInfo&)> done) {
  sensor_.ReadDeviceInfo(std::move(done));
}

// ---- start-up -----------------------------------------------------------------

void Station::LoadSettings() {
  settings_.LoadFile(folders_.settings + QString::fromUtf16(settings::kSettingsFileName));
  settingsLoaded_ = true;
}

void Station::Start() {
  if (started_) return;
  started_ = true;
  CreateUsbWatcher();
  // The day first: whatever is saved from here on is saved under its name.
  cycle_.SetDay(Today());
  LoadSettings();
  archive_.Start();
  // The instruments show a first reading at once, before the first tick.
  sensor_.Read(settings_.Values().averaging, [this](const SensorReadingResult& r) {
    if (r.reading && !lastMeasured_)
      ShowOnInstruments(r.reading->pressure + r.offsets.pressure, r.reading->temperature + r.offsets.temperature,
                        Now());
  });
  dataWatch_.Start();
  graphSettings_.ApplyAutomaticScaleSwitch(Quantity::Pressure);
  graphSettings_.ApplyAutomaticScaleSwitch(Quantity::Temperature);
  RecoverJournals(Today());
  if (sensorOpen_) ArmTimer();
}

void Station::RecoverJournals(const QDate& today) {
  const auto todays = journal::RecoverJournals(
      *journal_, today, [this](const QDate& d, const auto& entries) { return WriteJournalledDay(d, entries); }, Warn,
      nullptr, RetireOnceArchived());
  // Rows of today that the archive lacks (a kill before the writer wrote them).
  archive_.FeedJournal(today);
  graphSettings_.Prepare(today);
  record_.Clear();
  RestoreRecord(WithDayFileRows(today, todays));
}

std::vector<Measurement> Station::WithDayFileRows(const QDate& day, std::vector<Measurement> rows) const {
  // Rows measured while the journal could not be written were saved in the
  // day's list at the close: they are taken back from there.
  QString problem;
  const auto fileRows = DayListRows(folders_.data, day, settings_.Values().saveFormat, &problem);
  if (!problem.isEmpty()) Warn("the day list of " + day.toString(Qt::ISODate) + " cannot be read: " + problem);
  int added = 0;
  rows = WithRowsOf(std::move(rows), fileRows, &added);
  if (added > 0)
    platform::Log(platform::LogPriority::Notice,
                  QString("%1 rows of the day list of %2 that its journal lacks are taken back")
                      .arg(added)
                      .arg(day.toString(Qt::ISODate)));
  return rows;
}

void Station::RestoreRecord(const std::vector<Measurement>& entries) {
  if (entries.empty()) return;
  {
    // The automatic scale once at the end, not once per point.
    restoring_ = true;
    const auto done = qScopeGuard([this] { restoring_ = false; });
    record_.AddAll(entries);
  }
  barometer_.Replay(entries);
  graphSettings_.FollowData();
  cycle_.RestoreTrendReferences(entries.back().pressure, entries.back().temperature);
  // The second of the last row was handled by the run before: a restart
  // within that second does not measure it again.
  tickClock_.Claim(entries.back().time);
}

bool Station::WriteJournalledDay(const QDate& day, const std::vector<Measurement>& entries) {
  // The day is drawn apart, in the look of today's graphs, so they look as
  // if that day had been closed at midnight.
  DayRecord record;
  GraphModel pressure(record, Quantity::Pressure);
  GraphModel temperature(record, Quantity::Temperature);
  MeasurementListModel list(record);
  list.SetLocale(list_.Locale());
  for (int column = 0; column < kListColumnCount; ++column) list.SetHeaderText(column, list_.HeaderText(column));
  pressure.CopyLook(pressureGraph_);
  temperature.CopyLook(temperatureGraph_);
  const StationSettings& v = settings_.Values();
  pressure.Prepare(day, v.pressureDateText, v.pressureScaleMin, v.pressureScaleMax);
  temperature.Prepare(day, v.temperatureDateText, v.temperatureScaleMin, v.temperatureScaleMax);
  record.AddAll(WithDayFileRows(day, entries));
  if (v.pressureAutoScale) pressure.ApplyAutomaticScale();
  if (v.temperatureAutoScale) temperature.ApplyAutomaticScale();
  return station::WriteDayFiles(pressure, temperature, list, folders_.data, day, v.saveFormat, painters_);
}

journal::MayRetire Station::RetireOnceArchived() {
  // A journal whose files are written goes once its rows are in the archive.
  return [this](const QDate& day) {
    archive_.RetireWhenArchived(day);
    return false;
  };
}

bool Station::WriteDayFiles(const QDate& day) {
  return station::WriteDayFiles(pressureGraph_, temperatureGraph_, list_, folders_.data, day,
                                settings_.Values().saveFormat, painters_);
}

// ---- closing --------------------------------------------------------------------

bool Station::SaveDay() {
  if (!started_) return true;
  if (!WriteDayFiles(cycle_.Day())) return false;
  // The journal notes that the files hold every row so far: when the next
  // start is on a later day, they are not written again.
  journal_->MarkFilesWritten(cycle_.Day(), Now());
  return true;
}

void Station::Close() {
  if (closed_) return;
  closed_ = true;
  dataWatch_.Stop();
  usbWatcher_.reset();
  ticks_->Disarm();
  sensorOpen_ = false;
  sensor_.Close();
}

bool Station::SaveSettings(QString* failedPath) {
  // Settings never read are not written: that would put the built-in
  // values over the user's file.
  if (!settingsLoaded_) return true;
  const QString path = folders_.settings + QString::fromUtf16(settings::kSettingsFileName);
  if (settings_.SaveFile(path)) return true;
  if (failedPath) *failedPath = path;
  return false;
}

// ---- the tick ---------------------------------------------------------------------

void Station::Timer1Timer() {
  ticks_->Disarm();
  if (closed_ || paused_) return;
  // A request to the sensor is still under way (the first reading, a
  // calibration, a search): this second's tick comes once it is answered.
  if (sensor_.Busy()) {
    tickWaiting_ = true;
    return;
  }
  const QDateTime now = Now();
  // Re-armed on every path, also when something in the tick fails.
  const auto rearm = qScopeGuard([this] { ArmTimer(); });
  // A tick in a second that was handled already does nothing.
  if (tickClock_.Claim(now)) cycle_.Tick(now);
}

void Station::ArmTimer() {
  if (closed_ || paused_) return;
  ticks_->Arm(tickClock_.DelayToNextTick(Now()));
}

void Station::PauseMeasuring() {
  if (paused_) return;
  paused_ = true;
  resumeTicks_ = ticks_->Armed() || tickWaiting_;
  tickWaiting_ = false;
  ticks_->Disarm();
  dataWatch_.FollowAsking();
}

void Station::ResumeMeasuring() {
  if (!paused_) return;
  paused_ = false;
  dataWatch_.FollowAsking();
  // The timer gets its earlier state back.
  if (resumeTicks_ && sensorOpen_) ArmTimer();
}

CycleSettings Station::TickSettings() {
  const StationSettings& v = settings_.Values();
  return {v.measurementInterval, v.averaging, v.smoothing, v.ftpUploadInterval, v.wuUploadInterval};
}

void Station::RequestReading(int count, ReadingDone done) {
  sensor_.Read(count, [this, done = std::move(done)](const SensorReadingResult& r) {
    // A close while the reading went: it is not kept, so the day files
    // written at the close hold every journalled row.
    if (closed_) return;
    offsets_ = r.offsets;
    if (r.open) SetSensorState(r.reading ? SensorState::Measuring : SensorState::NotAnswering);
    // A sensor that went away without a removal notice fails every reading:
    // after a few, close it and search again.
    if (failedMeasurements_.Record(r.reading.has_value())) OpenSensor();
    if (!r.reading) emit measurementFailed();
    done(r.reading, r.offsets);
  });
}

void Station::CloseDay(const QDate& day, const QDate& newDay) {
  if (WriteDayFiles(day)) {
    archive_.RetireWhenArchived(day);
  } else {
    Warn("the journal of " + day.toString(Qt::ISODate) +
         " is kept; its day files are tried again at the next start and at midnight");
  }
  // Earlier days whose files could not be written before: another try.
  journal::RecoverJournals(
      *journal_, newDay, [this](const QDate& d, const auto& entries) { return WriteJournalledDay(d, entries); }, Warn,
      nullptr, RetireOnceArchived());
  graphSettings_.Prepare(newDay);
  record_.Clear();
  emit dayEnded(day);
}

void Station::ShowMeasurement(const Measurement& m) {
  // On the disk first: whatever happens next, this measurement is kept. A
  // measurement dated another day than the measuring day (a clock set back
  // over midnight) goes to that day's journal.
  journal_->Append(m.time.date(), m);
  archive_.Add(m);
  lastMeasured_ = m;
  dataWatch_.Measured(m.time);
  if (m.time.date() == cycle_.Day()) {
    record_.Add(m);
    graphSettings_.FollowData();
  }
  barometer_.Add(m);
  // After the barometer: its reading of this measurement is on the face.
  ShowOnInstruments(m.pressure, m.temperature, m.time);
  // New measurements only; a restored day is not published again.
  mqtt_.SetSensorAvailable(true);
  mqtt_.Publish(m, barometer_.MqttState());
  networks_.Report(NetworkReadingOf(m));
  emit measurementAdded(m);
}

publish::NetworkReading Station::NetworkReadingOf(const Measurement& m) const {
  publish::NetworkReading reading;
  reading.time = m.time;
  reading.stationHpa = m.pressure;
  reading.celsius = m.temperature;
  reading.altitudeM = barometer_.Section().altitudeM;
  reading.seaLevelHpa = barometer_.SeaLevelHpa(m);
  reading.altimeterHpa = barometry::AltimeterSetting(m.pressure, reading.altitudeM);
  return reading;
}

void Station::ShowOnInstruments(double pressure, double temperature, const QDateTime& time) {
  shownStationHpa_ = pressure;
  instruments_.roundThermometer.value = temperature;
  instruments_.roundThermometer.caption = pictures::TemperatureText(temperature);
  instruments_.verticalThermometer.value = temperature;
  instruments_.verticalThermometer.liquid = pictures::LiquidColorFor(temperature);
  // Emits instrumentsChanged() when the freshness changes; else the face below does.
  dataWatch_.Shown(time);
  ShowBarometerFace();
}

void Station::ShowBarometerFace() {
  if (!shownStationHpa_) return;
  pictures::GaugeFace& face = instruments_.barometer;
  const HeadlinePressure headline = barometer_.Headline(*shownStationHpa_);
  if (!headline.chosen) {
    // No height set: the station pressure in hPa, as the dial always showed it.
    face.scale = pictures::kPressureScale;
    face.value = headline.hpa;
    face.caption = pictures::PressureText(headline.hpa);
    face.unit = QStringLiteral("hPa");
  } else {
    // The pressure chosen, in the unit chosen, and which one it is.
    face.scale = pictures::PressureScaleIn(headline.unit);
    face.value = headline.Value();
    face.caption = barometry::FormatPressure(headline.hpa, headline.unit, QLocale::system().decimalPoint()) + u' ' +
                   barometry::Symbol(headline.unit) + u'.';
    face.unit = barometry::PressureKindShortName(headline.kind) + u' ' + barometry::Symbol(headline.unit);
  }
  emit instrumentsChanged();
}

void Station::ShowFreshness() {
  const bool stale = dataWatch_.Stale();
  const QString age = stale ? AgeText(dataWatch_.AgeSeconds()) : QString();
  for (pictures::GaugeFace* face : {&instruments_.barometer, &instruments_.roundThermometer}) {
    face->stale = stale;
    face->note = age;
  }
  instruments_.verticalThermometer.stale = stale;
  instruments_.verticalThermometer.note = age;
  emit instrumentsChanged();
}

// ---- publishing ---------------------------------------------------------------------

void Station::UploadPictures() {
  // The previous run still goes: this due moment is skipped (the status
  // says so), so there is nothing to draw.
  if (ftp_.Running()) return ftp_.Transfer({}, false);
  // The previous moment's pictures are still being written (a disk that
  // hangs): they are sent when done, and this moment has nothing to add.
  if (writingPictures_) return;
  const QString folder = folders_.temp.isEmpty() ? platform::TempFolder() : folders_.temp;
  if (folder.isEmpty()) return;
  // The pictures are drawn here, from the data as it stands; PNG encoding
  // and writing take longer and go to a thread of their own.
  const UploadPictureSet pictures =
      DrawUploadPictures(pressureGraph_, temperatureGraph_, instruments_, settings_.Values(), folder, painters_);
  writingPictures_ = true;
  platform::RunThenAnswer(
      pictureWriter_, this, [pictures] { WriteUploadPictures(pictures); },
      [this, pictures] {
        writingPictures_ = false;
        ftp_.Transfer({pictures[0].path, pictures[1].path, pictures[2].path, pictures[3].path}, false);
      });
}

void Station::SendObservation() {
  // Only a measurement this run has taken is reported.
  if (!lastMeasured_) return;
  wunderground_.Send(publish::WeatherValuesOf(barometer_.SeaLevelHpa(*lastMeasured_), lastMeasured_->temperature));
}

const publish::MqttSettings& Station::MqttSettings() const { return settings_.Section(publish::kMqttSection); }

void Station::SetMqttSettings(const publish::MqttSettings& settings) {
  settings_.SetSection(publish::kMqttSection, settings);
}

// ---- the graphs and the list ----------------------------------------------------------

void Station::ClearGraphs() { graphSettings_.Prepare(Today()); }

void Station::ApplyFixedLimits() { graphSettings_.ApplyFixedLimits(); }

void Station::ClearList() {
  list_.EraseList();
  journal_->StartAnew(cycle_.Day());
  // The day's list on the disk follows at once, so that neither a restart
  // nor the close (which never writes a list lacking a row of the one on
  // the disk) brings the cleared rows back.
  const int format = settings_.Values().saveFormat;
  const QString path = DayListFilePath(folders_.data, measurement::MakeDayText(cycle_.Day()), format);
  QString why;
  if (!path.isEmpty() && QFileInfo::exists(path) && !SaveListToFile(list_.Rows(), path, format, &why))
    Warn("cannot write " + path + ": " + why);
}

bool Station::SaveGraphs(QString* failedPath) {
  const QString day = measurement::MakeDayText(Today());
  for (auto [quantity, prefix] : {std::pair{Quantity::Pressure, "P_"}, std::pair{Quantity::Temperature, "T_"}}) {
    const QString path = folders_.data + prefix + day + ".png";
    if (QDir::isRelativePath(path) || !SaveGraphAs(quantity, path)) {
      if (failedPath) *failedPath = path;
      return false;
    }
  }
  return true;
}

bool Station::SaveGraphAs(Quantity quantity, const QString& path) {
  const bool pressure = quantity == Quantity::Pressure;
  const QImage picture = GraphPicture(pressure ? pressureGraph_ : temperatureGraph_,
                                      pressure ? painters_.pressure : painters_.temperature);
  return pictures::WritePngAtomically(picture, path);
}

bool Station::SaveList(const QString& pathWithoutExtension) {
  return SaveListAs(list_, pathWithoutExtension, settings_.Values().saveFormat);
}

bool Station::SaveListTo(const QString& path) {
  return SaveListToFile(list_.Rows(), path, settings_.Values().saveFormat);
}

}  // namespace kestrova::station
