// What the station publishes over MQTT, as plain data: the topics, the
// payload texts and the discovery configurations that home-automation hubs
// read. No connection here; MqttPublisher sends these.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "measurement/measurement.h"

namespace kestrova::publish {

using measurement::Measurement;
using measurement::Trend;

struct MqttMessage {
  QString topic;
  QByteArray payload;
  bool retain = false;
  int qos = 0;

  friend bool operator==(const MqttMessage&, const MqttMessage&) = default;
};

inline constexpr char kMqttOnline[] = "online";
inline constexpr char kMqttOffline[] = "offline";
inline constexpr char kMqttDiscoveryRoot[] = "homeassistant";

QString MqttStatusTopic(const QString& prefix);
// <prefix>/availability: whether the sensor delivers ("online", "offline"),
// retained. The program's own <prefix>/status stays apart from it.
QString MqttAvailabilityTopic(const QString& prefix);
MqttMessage MqttAvailabilityMessage(const QString& prefix, bool available);

// Plain numbers with a point and the list's decimals: "1013.3", "-3.50".
QByteArray MqttPressureText(double hPa);
QByteArray MqttTemperatureText(double celsius);

// The three measurement messages: <prefix>/pressure, <prefix>/temperature and
// <prefix>/state, a JSON object
//   {"pressure":1013.3,"temperature":21.50,"pressure_trend":"rising",
//    "temperature_trend":"steady","time":"2024-05-01T12:00:05Z"}
// (trends "rising", "falling", "steady"; time in UTC, ISO 8601). Retained, so
// a hub that starts later sees the last values; QoS 0, since only the latest
// one matters.
QList<MqttMessage> MqttMeasurementMessages(const QString& prefix, const Measurement& m);

// What the barometer adds to a measurement's messages, written out already in
// the user's units (a point for decimals). The pressure it carries is the one
// the user chose to show, and the payloads say which.
struct MqttBarometerState {
  QByteArray pressureText;          // the pressure shown, in pressureUnit: "30.12"
  QString pressureKind;             // which pressure: "station", "altimeter", "sealevel"
  QString pressureUnit;             // "hPa", "mbar", "mmHg", "inHg", "kPa"
  QByteArray stationPressureText;   // the station pressure, in pressureUnit
  QByteArray temperatureText;       // the sensor's temperature, in temperatureUnit
  QString temperatureUnit;          // "C", "F"
  QString tendency;                 // "falling_quickly", or "not_enough_data"
  std::optional<int> tendencyCode;  // WMO code table 0200; none before 3 hours
  QByteArray tendencyChangeText;    // the change over 3 hours in pressureUnit; empty before 3 hours
  QString forecastLetter;           // "A".."Z"; empty before 3 hours
  QString forecastText;             // in the interface language
  QStringList alarms;               // the active alarms' keys ("falling_quickly", "high", ...)
  bool alarmChanged = false;        // this measurement raised or cleared one

  friend bool operator==(const MqttBarometerState&, const MqttBarometerState&) = default;
};

// The alarm's own topic, <prefix>/alarm: "ON" while any alarm is active,
// "OFF" otherwise; retained, QoS 1.
QString MqttAlarmTopic(const QString& prefix);
MqttMessage MqttAlarmMessage(const QString& prefix, bool active);

// The measurement messages with the barometer's state: <prefix>/pressure
// carries the pressure shown and <prefix>/temperature the sensor's
// temperature, each in the user's unit (in hPa and °C exactly as without the
// barometer), and <prefix>/state adds
//   "pressure_kind":"sealevel","pressure_unit":"hPa","station_pressure":1013.3,
//   "temperature_unit":"C","tendency":"falling_quickly","tendency_code":7,
//   "tendency_change":-4.1,"forecast":"R","forecast_text":"...",
//   "alarm":true,"alarms":["falling_quickly"]
// (tendency_code, tendency_change and forecast null before 3 hours); then
// the alarm message.
QList<MqttMessage> MqttMeasurementMessages(const QString& prefix, const Measurement& m,
                                           const MqttBarometerState& barometer);

// How the discovered sensors are named and in which units, once the
// barometer is there.
struct MqttBarometerDiscovery {
  QString pressureName;  // says which pressure: "Sea-level pressure (QFF)"
  QString pressureUnit;  // the symbol: "hPa", "inHg"
  int pressurePrecision = 1;
  QString temperatureUnit;  // "°C", "°F"
  int temperaturePrecision = 2;

  friend bool operator==(const MqttBarometerDiscovery&, const MqttBarometerDiscovery&) = default;
};

// The identifier of the station's device for discovery: the sensor's serial
// number, or the host name when the sensor has none, reduced to
// [A-Za-z0-9_-] and prefixed with "kestrova_".
QString MqttDeviceId(const QString& serialNumber, const QString& hostName);

// The retained discovery configurations of the pressure and temperature
// sensors under homeassistant/sensor/<device id>/<object>/config; with
// `remove` their empty payloads, which make a hub forget them. A sensor is
// available while both <prefix>/status (the program runs) and
// <prefix>/availability (the sensor delivers) say "online".
QList<MqttMessage> MqttDiscoveryMessages(const QString& prefix, const QString& deviceId, bool remove);
// With the barometer: the pressure and temperature sensors in its names and
// units, and its own: the tendency (words), its WMO code and the forecast
// (all read from <prefix>/state), and the alarm as a binary sensor
// (homeassistant/binary_sensor/..., on <prefix>/alarm).
QList<MqttMessage> MqttDiscoveryMessages(const QString& prefix, const QString& deviceId, bool remove,
                                         const MqttBarometerDiscovery& barometer);

// Whether a measurement taken at `time` (local wall clock) is published:
// every one for -1, else at the due moments of the Weather Underground
// interval with that index (0 "Never" never).
bool MqttPublishDue(int publishInterval, const QTime& time);

}  // namespace kestrova::publish
