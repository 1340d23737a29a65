#include "publish/networks/windy.h"

namespace kestrova::publish {

HttpCall WindyCall(const QByteArray& server, const QString& stationId, const QString& password,
                   const NetworkReading& reading, const HttpGetOptions& options) {
  HttpCall call;
  call.url = server + "?id=" + FormValue(stationId) +
             "&time=" + FormValue(reading.time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"))) +
             "&temp=" + FormValue(PointText(reading.celsius, 1)) +
             "&pressure=" + FormValue(PointText(reading.seaLevelHpa * 100, 0));
  // A password with a line break could add a header: only its printable part goes.
  QByteArray token = password.toUtf8();
  token.removeIf([](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
  call.headers = {"Authorization: Bearer " + token};
  call.options = options;
  return call;
}

}  // namespace kestrova::publish
