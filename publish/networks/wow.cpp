#include "publish/networks/wow.h"

#include "publish/wunderground/wunderground.h"

namespace kestrova::publish {

HttpCall WowCall(const QByteArray& server, const QString& siteId, const QString& authKey, const NetworkReading& reading,
                 const HttpGetOptions& options) {
  HttpCall call;
  call.url = server + "?siteid=" + FormValue(siteId) + "&siteAuthenticationKey=" + FormValue(authKey) +
             "&dateutc=" + FormValue(UtcDateTimeText(reading.time)) +
             "&baromin=" + FormValue(HpaToInchesText(reading.seaLevelHpa)) +
             "&tempf=" + FormValue(CelsiusToFahrenheitText(reading.celsius)) + "&softwaretype=Kestrova";
  call.options = options;
  return call;
}

}  // namespace kestrova::publish
