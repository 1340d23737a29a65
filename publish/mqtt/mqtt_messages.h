// What the station publishes over MQTT, as plain data: the topics, the
// payload texts and the discovery configurations that home-automation hubs
// read. No connection here; MqttPublisher sends these.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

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

// Whether a measurement taken at `time` (local wall clock) is published:
// every one for -1, else at the due moments of the Weather Underground
// interval with that index (0 "Never" never).
bool MqttPublishDue(int publishInterval, const QTime& time);

}  // namespace kestrova::publish
