#include "publish/networks/pwsweather.h"

#include "publish/wunderground/wunderground.h"

namespace kestrova::publish {

HttpCall PwsweatherCall(const QByteArray& server, const QString& stationId, const QString& apiKey,
                        const NetworkReading& reading, const HttpGetOptions& options) {
  HttpCall call;
  call.url = server + "?ID=" + FormValue(stationId) + "&PASSWORD=" + FormValue(apiKey) +
             "&dateutc=" + FormValue(UtcTimestamp(reading.time)) +
             "&baromin=" + FormValue(HpaToInchesText(reading.seaLevelHpa)) +
             "&tempf=" + FormValue(CelsiusToFahrenheitText(reading.celsius)) +
             "&softwaretype=Kestrova&action=updateraw";
  call.options = options;
  return call;
}

NetworkOutcome::Result PwsweatherVerdict(const HttpReply& reply) {
  if (StatusVerdict(reply) != NetworkOutcome::Result::Sent) return NetworkOutcome::Result::Refused;
  return QString::fromUtf8(reply.body).contains(QLatin1String("error"), Qt::CaseInsensitive)
             ? NetworkOutcome::Result::Refused
             : NetworkOutcome::Result::Sent;
}

}  // namespace kestrova::publish
