#include "publish/networks/openweathermap.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/format/text_format.h"

namespace kestrova::publish {
namespace {

constexpr char16_t kSection[] = u"OpenWeatherMap";

QByteArray JsonText(const QString& text) {
  // One string as JSON writes it, quotes included.
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return array.mid(1, array.size() - 2);
}

HttpCall JsonPost(const QByteArray& url, const QByteArray& body, const HttpGetOptions& options) {
  HttpCall call;
  call.url = url;
  call.method = "POST";
  call.headers = {"Content-Type: application/json"};
  call.body = body;
  call.options = options;
  return call;
}

}  // namespace

OpenWeatherMapSettings ReadOpenWeatherMapSettings(const settings::IniFile& ini) {
  const OpenWeatherMapSettings d;
  OpenWeatherMapSettings s;
  s.enabled = ini.ReadBool(kSection, u"Enabled", d.enabled);
  s.apiKey = ReadSecret(ini, kSection, u"ApiKey");
  s.stationId = ini.ReadString(kSection, u"StationID", d.stationId);
  s.externalId = ini.ReadString(kSection, u"ExternalID", d.externalId);
  s.stationName = ini.ReadString(kSection, u"StationName", d.stationName);
  s.latitude = ReadDegrees(ini, kSection, u"Latitude", 90);
  s.longitude = ReadDegrees(ini, kSection, u"Longitude", 180);
  s.server = ini.ReadString(kSection, u"Server", d.server);
  if (s.server.trimmed().isEmpty()) s.server = d.server;
  s.intervalMinutes = ini.ReadInteger(kSection, u"Interval", d.intervalMinutes);
  return s;
}

bool WriteOpenWeatherMapSettings(settings::IniFile& ini, const OpenWeatherMapSettings& s) {
  return ini.WriteBool(kSection, u"Enabled", s.enabled) && WriteSecret(ini, kSection, u"ApiKey", s.apiKey) &&
         ini.WriteString(kSection, u"StationID", s.stationId) &&
         ini.WriteString(kSection, u"ExternalID", s.externalId) &&
         ini.WriteString(kSection, u"StationName", s.stationName) &&
         WriteDegrees(ini, kSection, u"Latitude", s.latitude) &&
         WriteDegrees(ini, kSection, u"Longitude", s.longitude) && ini.WriteString(kSection, u"Server", s.server) &&
         ini.WriteInteger(kSection, u"Interval", s.intervalMinutes);
}

HttpCall OpenWeatherMapRegistration(const QByteArray& server, const QString& apiKey, const OpenWeatherMapSettings& s,
                                    double altitudeM, const HttpGetOptions& options) {
  QByteArray body = "{\"external_id\":" + JsonText(platform::TrimBlanksAndControls(s.externalId)) +
                    ",\"name\":" + JsonText(platform::TrimBlanksAndControls(s.stationName)) +
                    ",\"latitude\":" + DegreesText(s.latitude).toLatin1() +
                    ",\"longitude\":" + DegreesText(s.longitude).toLatin1();
  if (altitudeM != 0) body += ",\"altitude\":" + PointText(altitudeM, 1).toLatin1();
  body += "}";
  return JsonPost(server + "/stations?appid=" + FormValue(apiKey), body, options);
}

HttpCall OpenWeatherMapMeasurement(const QByteArray& server, const QString& apiKey, const QString& stationId,
                                   const NetworkReading& reading, const HttpGetOptions& options) {
  const QByteArray body = "[{\"station_id\":" + JsonText(stationId) +
                          ",\"dt\":" + QByteArray::number(reading.time.toSecsSinceEpoch()) +
                          ",\"temperature\":" + PointText(reading.celsius, 1).toLatin1() +
                          ",\"pressure\":" + PointText(reading.seaLevelHpa, 1).toLatin1() + "}]";
  return JsonPost(server + "/measurements?appid=" + FormValue(apiKey), body, options);
}

QString RegisteredStationId(const QByteArray& answer) {
  const QJsonObject object = QJsonDocument::fromJson(answer).object();
  const QString id = object.value(QStringLiteral("ID")).toString();
  return id.isEmpty() ? object.value(QStringLiteral("id")).toString() : id;
}

NetworkPrepared OpenWeatherMapNetwork::Prepare(const NetworkReading& reading, const NetworkSeams& seams) {
  const OpenWeatherMapSettings& s = Settings();
  const QString key = platform::TrimBlanksAndControls(s.apiKey);
  if (key.isEmpty()) return {NetworkProblem::AccountMissing, {}};
  const QString stationId = platform::TrimBlanksAndControls(s.stationId);
  if (stationId.isEmpty() && (!s.latitude || !s.longitude)) return {NetworkProblem::PositionMissing, {}};
  const QByteArray server = CheckedServer(s.server);
  if (server.isEmpty()) return {NetworkProblem::ServerRefused, {}};
  if (!reading.HasAltitude()) return {NetworkProblem::AltitudeMissing, {}};
  const HttpGetOptions options = NetworkClientOptions(seams);
  const std::optional<HttpCall> registration =
      stationId.isEmpty() ? std::optional(OpenWeatherMapRegistration(server, key, s, reading.altitudeM, options))
                          : std::nullopt;
  return {NetworkProblem::None, [=](const std::atomic<bool>& stop) {
            QString id = stationId;
            NetworkOutcome outcome;
            if (registration) {
              // The registration's answer is read here, before the measurement needs it.
              QString learned;
              outcome = HttpJob(*registration, {key}, [&learned](const HttpReply& reply) {
                learned = RegisteredStationId(reply.body);
                return StatusVerdict(reply) == NetworkOutcome::Result::Sent && !learned.isEmpty()
                           ? NetworkOutcome::Result::Sent
                           : NetworkOutcome::Result::Refused;
              })(stop);
              if (outcome.result != NetworkOutcome::Result::Sent) return outcome;
              id = learned;
            }
            outcome = HttpJob(OpenWeatherMapMeasurement(server, key, id, reading, options), {key})(stop);
            if (registration) outcome.learned = id;
            return outcome;
          }};
}

void OpenWeatherMapNetwork::Keep(const NetworkOutcome& outcome) {
  if (outcome.learned.isEmpty() || Settings().stationId == outcome.learned) return;
  OpenWeatherMapSettings s = Settings();
  s.stationId = outcome.learned;
  settings_.SetSection(kOpenWeatherMapSection, s);
}

}  // namespace kestrova::publish
