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

QList<MqttMessage> MqttMeasurementMessages(const QString& prefix, const Measurement& m) {
  const QByteArray pressure = MqttPressureText(m.pressure);
  const QByteArray temperature = MqttTemperatureText(m.temperature);
  // Built by hand so the numbers keep the list's decimals (21.50, not 21.5).
  const QByteArray state = "{\"pressure\":" + JsonNumber(m.pressure, pressure) +
                           ",\"temperature\":" + JsonNumber(m.temperature, temperature) +
                           ",\"pressure_trend\":\"" + TrendName(m.pressureTrend) +
                           "\",\"temperature_trend\":\"" + TrendName(m.temperatureTrend) + "\",\"time\":\"" +
                           m.time.toUTC().toString(Qt::ISODate).toLatin1() + "\"}";
  QList<MqttMessage> messages;
  if (std::isfinite(m.pressure)) messages.append({prefix + QStringLiteral("/pressure"), pressure, true, 0});
  if (std::isfinite(m.temperature))
    messages.append({prefix + QStringLiteral("/temperature"), temperature, true, 0});
  messages.append({prefix + QStringLiteral("/state"), state, true, 0});
  return messages;
}

QString MqttDeviceId(const QString& serialNumber, const QString& hostName) {
  QString source = serialNumber.trimmed();
  if (source.isEmpty()) source = hostName.trimmed();
  if (source.isEmpty()) source = QStringLiteral("station");
  QString id = QStringLiteral("kestrova_");
  for (QChar c : source) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '-';
    id += plain ? c : QChar('_');
  }
  return id;
}

QList<MqttMessage> MqttDiscoveryMessages(const QString& prefix, const QString& deviceId, bool remove) {
  struct Sensor {
    const char* object;
    const char* name;
    const char* deviceClass;
    const char* unit;
    int precision;
  };
  static const Sensor kSensors[] = {
      {"pressure", "Pressure", "atmospheric_pressure", "hPa", 1},
      {"temperature", "Temperature", "temperature", "\u00B0C", 2},
  };
  QList<MqttMessage> messages;
  for (const Sensor& s : kSensors) {
    const QString object = QString::fromLatin1(s.object);
    const QString topic =
        QStringLiteral("%1/sensor/%2/%3/config").arg(QLatin1String(kMqttDiscoveryRoot), deviceId, object);
    QByteArray payload;
    if (!remove) {
      const QJsonObject device{
          {"identifiers", QJsonArray{deviceId}},
          {"name", QStringLiteral("Kestrova ") + deviceId.mid(int(qstrlen("kestrova_")))},
          {"model", "USB barometer"},
          {"sw_version", "Kestrova"},
      };
      const QJsonObject config{
          {"name", QString::fromLatin1(s.name)},
          {"unique_id", deviceId + '_' + object},
          {"object_id", deviceId + '_' + object},
          {"state_topic", prefix + '/' + object},
          {"device_class", QString::fromLatin1(s.deviceClass)},
          {"unit_of_measurement", QString::fromUtf8(s.unit)},
          {"state_class", "measurement"},
          {"suggested_display_precision", s.precision},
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
      payload = QJsonDocument(config).toJson(QJsonDocument::Compact);
    }
    messages.append({topic, payload, true, 1});
  }
  return messages;
}

bool MqttPublishDue(int publishInterval, const QTime& time) {
  if (publishInterval < 0) return true;
  return measurement::WundergroundDue(publishInterval, time.hour(), time.minute(), time.second());
}

}  // namespace kestrova::publish
