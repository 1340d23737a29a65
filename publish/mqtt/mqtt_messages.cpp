#include "publish/mqtt/mqtt_messages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "measurement/measurement_text.h"
#include "measurement/schedules.h"

namespace kestrova::publish {
namespace {

const char* TrendName(Trend trend) {
  switch (trend) {
    case Trend::Up: return "rising";
    case Trend::Down: return "falling";
    case Trend::Right: break;
  }
  return "steady";
}

// A JSON number as the list writes it, or null for a value the sensor
// cannot have delivered (NaN, infinity).
QByteArray JsonNumber(double value, const QByteArray& text) {
  return std::isfinite(value) ? text : QByteArrayLiteral("null");
}

}  // namespace

QString MqttStatusTopic(const QString& prefix) { return prefix + QStringLiteral("/status"); }

QString MqttAvailabilityTopic(const QString& prefix) { return prefix + QStringLiteral("/availability"); }

MqttMessage MqttAvailabilityMessage(const QString& prefix, bool available) {
  return {MqttAvailabilityTopic(prefix), available ? kMqttOnline : kMqttOffline, true, 1};
}

QByteArray MqttPressureText(double hPa) { return measurement::FormatPressureCell(hPa, QLocale::c()).toLatin1(); }

QByteArray MqttTemperatureText(double celsius) {
  return measurement::FormatTemperatureCell(celsius, QLocale::c()).toLatin1();
}

namespace {

QByteArray JsonText(const QString& text) {
  // A JSON string with its quotes, escaped as JSON wants.
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return array.mid(1, array.size() - 2);
}

QByteArray StateJson(const Measurement& m, const QByteArray& pressure, const QByteArray& temperature,
                     const MqttBarometerState* b) {
  // Built by hand so the numbers keep the list's decimals (21.50, not 21.5).
  QByteArray state = "{\"pressure\":" + JsonNumber(m.pressure, pressure) +
                     ",\"temperature\":" + JsonNumber(m.temperature, temperature) + ",\"pressure_trend\":\"" +
                     TrendName(m.pressureTrend) + "\",\"temperature_trend\":\"" + TrendName(m.temperatureTrend) +
                     "\",\"time\":\"" + m.time.toUTC().toString(Qt::ISODate).toLatin1() + "\"";
  if (b != nullptr) {
    const QByteArray null = "null";
    QByteArray alarms;
    for (const QString& key : b->alarms) alarms += (alarms.isEmpty() ? "" : ",") + JsonText(key);
    state += ",\"pressure_kind\":" + JsonText(b->pressureKind) + ",\"pressure_unit\":" + JsonText(b->pressureUnit) +
             ",\"station_pressure\":" + JsonNumber(m.pressure, b->stationPressureText) +
             ",\"temperature_unit\":" + JsonText(b->temperatureUnit) + ",\"tendency\":" + JsonText(b->tendency) +
             ",\"tendency_code\":" + (b->tendencyCode ? QByteArray::number(*b->tendencyCode) : null) +
             ",\"tendency_change\":" + (b->tendencyChangeText.isEmpty() ? null : b->tendencyChangeText) +
             ",\"forecast\":" + (b->forecastLetter.isEmpty() ? null : JsonText(b->forecastLetter)) +
             ",\"forecast_text\":" + (b->forecastLetter.isEmpty() ? null : JsonText(b->forecastText)) +
             ",\"alarm\":" + (b->alarms.isEmpty() ? "false" : "true") + ",\"alarms\":[" + alarms + "]";
  }
  return state + "}";
}

QList<MqttMessage> MeasurementMessages(const QString& prefix, const Measurement& m, const QByteArray& pressure,
                                       const QByteArray& temperature, const MqttBarometerState* barometer) {
  QList<MqttMessage> messages;
  if (std::isfinite(m.pressure)) messages.append({prefix + QStringLiteral("/pressure"), pressure, true, 0});
  if (std::isfinite(m.temperature)) messages.append({prefix + QStringLiteral("/temperature"), temperature, true, 0});
  messages.append({prefix + QStringLiteral("/state"), StateJson(m, pressure, temperature, barometer), true, 0});
  return messages;
}

}  // namespace

QList<MqttMessage> MqttMeasurementMessages(const QString& prefix, const Measurement& m) {
  return MeasurementMessages(prefix, m, MqttPressureText(m.pressure), MqttTemperatureText(m.temperature), nullptr);
}

QString MqttAlarmTopic(const QString& prefix) { return prefix + QStringLiteral("/alarm"); }

MqttMessage MqttAlarmMessage(const QString& prefix, bool active) {
  return {MqttAlarmTopic(prefix), active ? QByteArrayLiteral("ON") : QByteArrayLiteral("OFF"), true, 1};
}

QList<MqttMessage> MqttMeasurementMessages(const QString& prefix, const Measurement& m,
                                           const MqttBarometerState& barometer) {
  QList<MqttMessage> messages =
      MeasurementMessages(prefix, m, barometer.pressureText, barometer.temperatureText, &barometer);
  messages.append(MqttAlarmMessage(prefix, !barometer.alarms.isEmpty()));
  return messages;
}

QString MqttDeviceId(const QString& serialNumber, const QString& hostName) {
  QString source = serialNumber.trimmed();
  if (source.isEmpty()) source = hostName.trimmed();
  if (source.isEmpty()) source = QStringLiteral("station");
  QString id = QStringLiteral("kestrova_");
  for (QChar c : source) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    id += plain ? c : QChar('_');
  }
  return id;
}

namespace {

// One discovered entity of the station's device.
struct Entity {
  QString component;  // "sensor", "binary_sensor"
  QString object;
  QString name;
  QJsonObject fields;  // what sets it apart: its topic, class, unit, template...
};

QList<MqttMessage> DiscoveryMessages(const QString& prefix, const QString& deviceId, bool remove,
                                     const QList<Entity>& entities) {
  QList<MqttMessage> messages;
  for (const Entity& e : entities) {
    const QString topic =
        QStringLiteral("%1/%2/%3/%4/config").arg(QLatin1String(kMqttDiscoveryRoot), e.component, deviceId, e.object);
    QByteArray payload;
    if (!remove) {
      const QJsonObject device{
          {"identifiers", QJsonArray{deviceId}},
          {"name", QStringLiteral("Kestrova ") + deviceId.mid(int(qstrlen("kestrova_")))},
          {"model", "USB barometer"},
          {"sw_version", "Kestrova"},
      };
      QJsonObject config{
          {"name", e.name},
          {"unique_id", deviceId + '_' + e.object},
          {"object_id", deviceId + '_' + e.object},
          {"availability",
           QJsonArray{
               QJsonObject{{"topic", MqttStatusTopic(prefix)},
                           {"payload_available", kMqttOnline},
                           {"payload_not_available", kMqttOffline}},
               QJsonObject{{"topic", MqttAvailabilityTopic(prefix)},
                           {"payload_available", kMqttOnline},
                           {"payload_not_available", kMqttOffline}},
           }},
          {"availability_mode", "all"},
          {"device", device},
      };
      for (auto it = e.fields.begin(); it != e.fields.end(); ++it) config.insert(it.key(), it.value());
      payload = QJsonDocument(config).toJson(QJsonDocument::Compact);
    }
    messages.append({topic, payload, true, 1});
  }
  return messages;
}

Entity MeasuredSensor(const QString& prefix, const char* object, const QString& name, const char* deviceClass,
                      const QString& unit, int precision) {
  return {QStringLiteral("sensor"), QString::fromLatin1(object), name,
          QJsonObject{{"state_topic", prefix + '/' + QLatin1String(object)},
                      {"device_class", QString::fromLatin1(deviceClass)},
                      {"unit_of_measurement", unit},
                      {"state_class", "measurement"},
                      {"suggested_display_precision", precision}}};
}

}  // namespace

QList<MqttMessage> MqttDiscoveryMessages(const QString& prefix, const QString& deviceId, bool remove) {
  return DiscoveryMessages(prefix, deviceId, remove,
                           {MeasuredSensor(prefix, "pressure", "Pressure", "atmospheric_pressure", "hPa", 1),
                            MeasuredSensor(prefix, "temperature", "Temperature", "temperature", "\u00B0C", 2)});
}

QList<MqttMessage> MqttDiscoveryMessages(const QString& prefix, const QString& deviceId, bool remove,
                                         const MqttBarometerDiscovery& b) {
  const QString state = prefix + QStringLiteral("/state");
  const auto fromState = [&](const char* object, const char* name, const char* value) {
    return Entity{QStringLiteral("sensor"), QString::fromLatin1(object), QString::fromLatin1(name),
                  QJsonObject{{"state_topic", state}, {"value_template", QString::fromLatin1(value)}}};
  };
  return DiscoveryMessages(
      prefix, deviceId, remove,
      {MeasuredSensor(prefix, "pressure", b.pressureName, "atmospheric_pressure", b.pressureUnit, b.pressurePrecision),
       MeasuredSensor(prefix, "temperature", "Temperature", "temperature", b.temperatureUnit, b.temperaturePrecision),
       fromState("tendency", "Pressure tendency", "{{ value_json.tendency }}"),
       fromState("tendency_code", "Pressure tendency (WMO code)", "{{ value_json.tendency_code }}"),
       fromState("forecast", "Forecast", "{{ value_json.forecast_text }}"),
       Entity{QStringLiteral("binary_sensor"), QStringLiteral("pressure_alarm"), QStringLiteral("Pressure alarm"),
              QJsonObject{{"state_topic", MqttAlarmTopic(prefix)},
                          {"payload_on", "ON"},
                          {"payload_off", "OFF"},
                          {"device_class", "problem"}}}});
}

bool MqttPublishDue(int publishInterval, const QTime& time) {
  if (publishInterval < 0) return true;
  return measurement::WundergroundDue(publishInterval, time.hour(), time.minute(), time.second());
}

}  // namespace kestrova::publish
