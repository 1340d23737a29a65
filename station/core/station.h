// The station itself, without a window: it measures on the wall-clock
// schedule, keeps the day (record, journal, list, graphs, instruments),
// writes the day's files, and publishes (FTP pictures, Weather Underground
// reports, MQTT). The main window, the other windows and the service are
// views of it: they connect to its signals and call it.
//
// Threads: the station lives on the program's main thread. The sensor's
// exchanges run on the sensor worker's thread, each upload on a thread of
// its own, MQTT on its connection thread; their results come back here. No
// handler of the station waits for the sensor or a server.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/threads/serial_worker.h"
#include "publish/ftp/ftp_uploads.h"
#include "publish/mqtt/mqtt_publisher.h"
#include "publish/mqtt/mqtt_settings.h"
#include "publish/networks/network_reports.h"
#include "publish/wunderground/wunderground_reports.h"
#include "sensor/hid_unit.h"
#include "settings/settings_model.h"
#include "station/core/archive_link.h"
#include "station/core/barometer_link.h"
#include "station/core/data_watch.h"
#include "station/core/day_files.h"
#include "station/core/graph_model.h"
#include "station/core/graph_settings.h"
#include "station/core/station_status.h"
#include "station/cycle/day_record.h"
#include "station/cycle/failed_measurements.h"
#include "station/cycle/measurement_cycle.h"
#include "station/cycle/tick_clock.h"
#include "station/cycle/tick_scheduler.h"
#include "station/journal/journal_recovery.h"
#include "station/list/list_model.h"
#include "station/sensor/sensor_worker.h"

namespace kestrova::platform {
class TUsbClass;
}
namespace kestrova::station::journal {
class DayJournal;
}

namespace kestrova::station {

class WebLink;

// Where the station keeps its files; an empty member takes the standard
// folder (XDG). Folders end in "/".
struct StationFolders {
  QString settings;  // "Kestrova.ini"
  QString data;      // the day's list and graphs
  QString journal;   // the day journals
  QString temp;      // the local copies of the upload pictures
  QString archive;   // the archive's SQLite file (with [Archive] Backend=sqlite)
};

// What the station takes from outside.
struct CoreSeams {
  sensor::HidAccess hid;             // the sensor's transport (and its notices)
  std::function<QDateTime()> clock;  // empty: platform::Now()
  StationFolders folders;
  bool watchUsb = true;                               // follow plug and unplug events
  publish::FtpPublisher::SessionFactory ftpSessions;  // empty: libcurl
  TickScheduler* ticks = nullptr;                     // empty: a precise timer; outlives the station
};

class Station : public QObject, private CycleHost {
  Q_OBJECT
 public:
  // The settings model is the program's and outlives the station. The
  // sensor is searched for at once; measuring starts with Start().
  Station(settings::SettingsModel& settings, CoreSeams seams, QObject* parent = nullptr);
  ~Station() override;
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // --- life -------------------------------------------------------------------
  // Reads the settings file, takes up the day (today's journal back into the
  // record, earlier days' journals to their files), follows the USB events,
  // takes a first reading for the instruments and starts measuring.
  void Start();
  bool Started() const { return started_; }
  // Writes the day's files (both pictures and the list) under the name of
  // the measuring day; today's journal stays: a start later today carries on
  // from it. False when one could not be written (told on stderr).
  bool SaveDay();
  // Measuring stops for good: the timer, the USB events, the sensor. A
  // reading still under way is dropped, so day files written after this
  // hold every journalled row.
  void Close();
  // Writes the settings file; false with its path when it cannot be written.
  // A file never read is not written (it would put the defaults over the
  // user's file).
  bool SaveSettings(QString* failedPath = nullptr);

  // --- what the views show ----------------------------------------------------
  const DayRecord& Record() const { return record_; }
  DayRecord& Record() { return record_; }
  GraphModel& PressureGraph() { return pressureGraph_; }
  GraphModel& TemperatureGraph() { return temperatureGraph_; }
  MeasurementListModel& List() { return list_; }
  const InstrumentFaces& Instruments() const { return instruments_; }
  // What the status line shows (and the log tells).
  StationStatus& Status() { return status_; }
  // Whether the values shown are current, and the due measurements not taken.
  const DataWatch& Freshness() const { return dataWatch_; }
  DataWatch& Freshness() { return dataWatch_; }
  // The last measurement this run has taken (nothing restored or read back).
  const std::optional<Measurement>& LastMeasured() const { return lastMeasured_; }
  // The measuring day the day files are named after.
  QDate Day() const { return cycle_.Day(); }
  QDate Today() const { return Now().date(); }
  QDateTime Now() const;
  SensorState SensorStatus() const { return sensorState_; }
  bool SensorOpen() const { return sensorOpen_; }
  // The last search found a sensor with our IDs (open or not).
  bool SensorFound() const { return sensorFound_; }
  // The device node of the sensor the last search found; empty when none.
  const QString& SensorPath() const { return sensorPath_; }
  const sensor::SensorOffsets& Offsets() const { return offsets_; }
  QString SensorSerialNumber() const { return serialNumber_; }
  const QString& DataFolder() const { return folders_.data; }
  settings::SettingsModel& Settings() { return settings_; }

  // --- what the user does ------------------------------------------------------
  // "Clear List": the list empties, the record and the graphs keep the day;
  // today's journal starts anew, so the cleared rows do not come back.
  void ClearList();
  // "Clear Graph": both graphs start again for today.
  void ClearGraphs();
  // "Save Graphs": P_ and T_ of today in the data folder; false with the
  // path that could not be written.
  bool SaveGraphs(QString* failedPath);
  // The list in the chosen format, the extension added.
  bool SaveList(const QString& pathWithoutExtension);
  // The list to exactly `path` in the chosen format.
  bool SaveListTo(const QString& path);
  // The fixed limits of both graphs, where automatic scale is off (after the
  // general settings window was closed).
  void ApplyFixedLimits();
  // Measuring stops while the sensor's offsets are edited, and goes on.
  void PauseMeasuring();
  void ResumeMeasuring();
  // Writes the offsets into the sensor; `done` says whether they were.
  void WriteOffsets(long double pressure, long double temperature, std::function<void(bool written)> done);
  void ReadDeviceInfo(std::function<void(const SensorDeviceInfo&)> done);
  // The uploads: the FTP window tests and shows statuses through them.
  publish::FtpUploads& Ftp() { return ftp_; }
  publish::WundergroundReports& Wunderground() { return wunderground_; }
  // The weather networks (CWOP, WOW, PWSweather, Windy, OpenWeatherMap):
  // each measurement this run takes goes to those that are on and due.
  publish::NetworkReports& Networks() { return networks_; }

  // MQTT: its settings (section [MQTT] of the settings file) and publisher.
  const publish::MqttSettings& MqttSettings() const;
  void SetMqttSettings(const publish::MqttSettings& settings);
  publish::MqttPublisher& Mqtt() { return mqtt_; }
  // The barometer: the pressure shown, the tendency, the forecast, the alarms.
  BarometerLink& Barometer() { return barometer_; }

  // The archive: its writer and its status.
  ArchiveLink& Archive() { return archive_; }
  // Which archive, and the name the station's rows go under there.
  const archive::StationRecord& ArchiveRecord() const { return archiveRecord_; }

  // The web server and the exported folder, fed by this station.
  WebLink& Web() { return *web_; }

  // --- the sensor, for the program and tests -----------------------------------
  // A USB device was plugged in or pulled out; only the sensor's IDs count.
  void UsbArrival(std::uint16_t vendorId, std::uint16_t productId);
  void UsbRemoval(std::uint16_t vendorId, std::uint16_t productId);
  // Requests to the sensor still under way (tests wait for none).
  bool SensorBusy() const { return sensor_.Busy(); }

 signals:
  // A measurement this run has taken is in the journal and the record.
  void measurementAdded(const kestrova::measurement::Measurement& m);
  // A due measurement was not taken: the sensor gave no reading, or there
  // was none to ask (gone, not found, measuring paused).
  void measurementFailed();
  // The instruments' faces changed.
  void instrumentsChanged();
  // A search for the sensor ended; `found` false: no sensor with our IDs.
  void sensorSearched(bool found);
  void sensorStateChanged(kestrova::station::SensorState state);
  // The measuring day `day` was closed (its files written or not).
  void dayEnded(const QDate& day);
  // The sensor layer has something to tell the user.
  void notice(const QString& text, const QString& caption);
  // The archive's status changed (archiving, or failing and why).
  void archiveStatusChanged(const kestrova::archive::ArchiveStatus& status);

 private:
  // CycleHost
  CycleSettings TickSettings() override;
  void RequestReading(int count, ReadingDone done) override;
  void CloseDay(const QDate& day, const QDate& newDay) override;
  void ShowMeasurement(const Measurement& m) override;
  void UploadPictures() override;
  void SendObservation() override;

  // The timer's tick: handles the current wall-clock second once.
  void Timer1Timer();
  bool SaveGraphAs(Quantity quantity, const QString& path);
  void OpenSensor();
  void SensorOpenedNow(const SensorOpened& opened);
  void SetSensorState(SensorState state);
  void ArmTimer();
  void CreateUsbWatcher();
  void LoadSettings();
  // The instruments show values taken at `time`: the barometer the pressure
  // the barometer leads with, both thermometers the temperature.
  void ShowOnInstruments(double pressure, double temperature, const QDateTime& time);
  // The barometer's face for the latest station pressure shown, and whether
  // the faces' values are current.
  void ShowBarometerFace();
  void ShowFreshness();
  // Today's journal back into the record; earlier days' journals to their
  // day files.
  void RecoverJournals(const QDate& today);
  void RestoreRecord(const std::vector<Measurement>& entries);
  bool WriteDayFiles(const QDate& day);
  // What the networks get of a measurement: its values with the barometer's reductions.
  publish::NetworkReading NetworkReadingOf(const Measurement& m) const;
  // The journal recovery's say before an earlier day's journal is retired.
  journal::MayRetire RetireOnceArchived();
  // An earlier day's files from its journal, drawn apart from today's graphs.
  bool WriteJournalledDay(const QDate& day, const std::vector<Measurement>& entries);
  // `rows` of `day` with the rows of the day's list file they lack.
  std::vector<Measurement> WithDayFileRows(const QDate& day, std::vector<Measurement> rows) const;

  settings::SettingsModel& settings_;
  CoreSeams seams_;
  StationFolders folders_;
  DayRecord record_;
  GraphModel pressureGraph_{record_, Quantity::Pressure};
  GraphModel temperatureGraph_{record_, Quantity::Temperature};
  MeasurementListModel list_{record_};
  GraphSettings graphSettings_{settings_, pressureGraph_, temperatureGraph_, [this] { return Today(); }};
  std::unique_ptr<journal::DayJournal> journal_;
  archive::StationRecord archiveRecord_;
  ArchiveLink archive_;
  SensorWorker sensor_;
  std::unique_ptr<TickScheduler> ownTicks_;  // when the seams bring none
  TickScheduler* ticks_;
  TickClock tickClock_;
  MeasurementCycle cycle_{*this};
  FailedMeasurements failedMeasurements_;
  InstrumentFaces instruments_;
  std::optional<double> shownStationHpa_;  // the station pressure behind the barometer's face
  std::optional<Measurement> lastMeasured_;
  GraphPicturePainters painters_;
  std::unique_ptr<platform::TUsbClass> usbWatcher_;

  bool started_ = false;
  bool settingsLoaded_ = false;
  bool closed_ = false;
  bool paused_ = false;
  bool resumeTicks_ = false;  // the timer ran when measuring was paused
  bool restoring_ = false;
  bool tickWaiting_ = false;  // a tick came while the sensor was busy
  bool sensorOpen_ = false;
  bool sensorFound_ = false;
  QString sensorPath_;
  SensorState sensorState_ = SensorState::NotFound;
  sensor::SensorOffsets offsets_{};
  QString serialNumber_;

  publish::MqttPublisher mqtt_;
  // Publishing runs beside the station, one run at a time each.
  publish::FtpUploads ftp_;
  publish::WundergroundReports wunderground_;
  publish::NetworkReports networks_{settings_};
  // Encodes and writes the pictures of an FTP due moment off this thread;
  // the run is handed their files when they are on the disk.
  platform::SerialWorker pictureWriter_{"upload-pictures"};
  bool writingPictures_ = false;
  BarometerLink barometer_{settings_, mqtt_, [this] { return Now(); }};
  DataWatch dataWatch_{{[this] { return Now(); }, [this] { return settings_.Values().measurementInterval; },
                        [this] { return sensorOpen_ && !paused_ && !closed_; }}};
  StationStatus status_;
  // Last: it follows the members above and goes first.
  std::unique_ptr<WebLink> web_;
};

}  // namespace kestrova::station
