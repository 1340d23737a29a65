// The barometer in the station: it takes each measurement of the station
// pressure and keeps what a barometer is for: the pressure the user chose to
// see (station, altimeter setting or sea level) and which it is, the 3-hour
// tendency with its WMO code, the forecast, and the alarms. The main window,
// the tray, MQTT and Weather Underground read it here, so they all say the
// same.
//
// At start-up the day's measurements that came back from the journal are
// replayed, so the tendency is known again after a restart once 3 hours of
// them are there; nothing replayed raises an alarm.
//
// An alarm raised or cleared is told four ways: one line in the log with its
// time, a desktop notification (through the notifier the program gives: the
// tray's, or the freedesktop service on the session bus when there is one),
// MQTT (the alarm's binary sensor, at once), and the user's command, started
// without a shell with the values as its arguments.
//
// Settings: section [Barometer] of the settings model; a change takes effect
// at the next measurement (the tendency and the alarms' state are kept) and
// is shown at once.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "barometry/barometer.h"
#include "barometry/text_language.h"
#include "measurement/measurement.h"
#include "platform/notify/desktop_notifier.h"
#include "publish/mqtt/mqtt_messages.h"
#include "publish/mqtt/mqtt_publisher.h"
#include "settings/settings_model.h"
#include "station/core/barometer_settings.h"

namespace kestrova::station {

// The pressure a station's instruments, page and documents lead with: the one
// the user chose, in the unit chosen, once the sensor's height is set; the
// station pressure in hPa, as ever, while it is not.
struct HeadlinePressure {
  barometry::PressureKind kind = barometry::PressureKind::Station;
  double hpa = 0;                                               // the pressure of that kind
  barometry::PressureUnit unit = barometry::PressureUnit::Hpa;  // the unit it is shown in
  double stationHpa = 0;                                        // the station pressure it was reduced from
  bool chosen = false;                                          // a height is set: the kind is named beside the value

  // The value in its unit.
  double Value() const;
  friend bool operator==(const HeadlinePressure&, const HeadlinePressure&) = default;
};

class BarometerLink : public QObject {
  Q_OBJECT
 public:
  using Notify = std::function<void(const platform::Notification&)>;
  using Log = std::function<void(const QString& line)>;
  // Starts a program with its arguments; the default is platform::StartCommandLine.
  using RunCommand = std::function<bool(const QString& commandLine, const QStringList& values, QString* error)>;

  // Registers section [Barometer] in `settings` (once) and follows it. The
  // publisher gets the barometer's discovery and subscription.
  // `clock` is the station's: it stamps the outdoor temperature messages.
  BarometerLink(settings::SettingsModel& settings, publish::MqttPublisher& mqtt, std::function<QDateTime()> clock,
                QObject* parent = nullptr);
  ~BarometerLink() override;

  // The section's values, and setting them (the section is written to the
  // file from then on).
  const BarometerSection& Section() const;
  void SetSection(const BarometerSection& section);

  // Measurements from before this run, oldest first, before the first Add.
  void Replay(const std::vector<measurement::Measurement>& measurements);
  // A measurement of this run.
  const barometry::BarometerReading& Add(const measurement::Measurement& m);
  // An outdoor temperature message from MQTT (a number, or a JSON object
  // with a number under "temperature" or "value"), in the section's
  // temperature unit, taken at `time`; false when it holds no temperature.
  bool AddOutdoorMessage(const QByteArray& payload, const QDateTime& time);

  // --- what the views show ------------------------------------------------------
  // The reading of the last measurement of this run; none before the first.
  const std::optional<barometry::BarometerReading>& Latest() const { return latest_; }
  // The alarms active now (their keys: "falling_quickly", "high", ...,
  // "data_stopped").
  QStringList ActiveAlarms() const;
  // The pressure to lead with for a station pressure: the latest reading's
  // for the latest measurement, else reduced with what is known now.
  HeadlinePressure Headline(double stationHpa) const;

  // --- the data-stopped alarm ---------------------------------------------------
  // The station's last news of the sensor: `lastData` is when the latest
  // measurement was taken (or measuring began, before the first). Once the
  // section's minutes have passed since then, the alarm is raised through
  // every channel; the next measurement clears it.
  void CheckSilence(const QDateTime& now, const QDateTime& lastData);
  bool DataStopped() const { return dataStopped_; }

  // The lines a view shows, in `language`, the numbers with `decimalPoint`:
  // "Sea-level pressure (QFF): 1020.1 hPa"; with a pressure other than the
  // station's shown, the station pressure on a second line.
  QString PressureText(barometry::TextLanguage language, const QString& decimalPoint) const;
  // "Tendency: Falling quickly, -4.1 hPa in 3 hours (WMO 7: ...)" or the
  // "not enough data" words.
  QString TendencyText(barometry::TextLanguage language, const QString& decimalPoint) const;
  // "Forecast (Zambretti R): ..."; empty until the tendency is known. With no
  // height set, the words that say a height gives one.
  QString ForecastText(barometry::TextLanguage language) const;
  // "Alarm: Pressure falling quickly"; empty without an active alarm.
  QString AlarmText(barometry::TextLanguage language) const;
  // The active alarms' words without the label: "Pressure falling quickly".
  QString AlarmWords(barometry::TextLanguage language) const;
  // All of them, one a line (the tray's tooltip).
  QString Summary(barometry::TextLanguage language, const QString& decimalPoint) const;

  // --- what is published ------------------------------------------------------------
  // The barometer's part of the MQTT messages for the latest measurement.
  publish::MqttBarometerState MqttState() const;
  // The pressure a sea-level report sends for the latest measurement, in hPa:
  // at altitude 0 exactly the station pressure; else the sea-level pressure,
  // or the altimeter setting while no outside temperature is known.
  double SeaLevelHpa(const measurement::Measurement& m) const;

  // --- seams ------------------------------------------------------------------------
  // Where notifications go; empty: the freedesktop service on the session bus.
  void SetNotifier(Notify notify) { notify_ = std::move(notify); }
  // The bus of the freedesktop service (tests hand in a private one).
  void SetNotificationBus(const QDBusConnection& bus);
  void SetLog(Log log) { log_ = std::move(log); }
  // The interface language of notifications and published texts.
  static barometry::TextLanguage CurrentTextLanguage();

 signals:
  // The reading, the settings or the language changed: views show it anew.
  void changed();
  // An alarm was raised or cleared at `time`.
  void alarm(const kestrova::barometry::AlarmEvent& event, const QDateTime& time);

 private:
  void ApplySection();
  void Tell(const barometry::AlarmEvent& event, const QDateTime& time);
  // The data-stopped alarm raised or cleared: told, and its state published.
  void TellDataStopped(bool raised, double silentMinutes, const QDateTime& time);
  void ShowNotification(const platform::Notification& notification);

  settings::SettingsModel& settings_;
  publish::MqttPublisher& mqtt_;
  std::function<QDateTime()> clock_;
  barometry::Barometer barometer_;
  std::optional<barometry::BarometerReading> latest_;
  std::optional<measurement::Measurement> latestMeasurement_;
  BarometerSection latestSection_;  // the settings the latest reading was made with
  bool alarmChanged_ = false;       // the latest measurement raised or cleared one
  bool dataStopped_ = false;
  Notify notify_;
  Log log_;
  RunCommand run_;
  std::unique_ptr<platform::DesktopNotifier> desktop_;
  quint32 lastNotificationId_ = 0;
};

}  // namespace kestrova::station
