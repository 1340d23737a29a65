// The Weather Underground personal-weather-station upload: the time stamp,
// the request address and the request itself.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "publish/wunderground/http_get.h"

namespace kestrova::publish {

// Where reports go: scheme and host of the upload service, and its path.
// The station password travels in the query, so only over TLS.
inline constexpr char kWundergroundUploadAddress[] = "https://weatherstation.wunderground.com";
inline constexpr char kWundergroundUploadPath[] = "/weatherstation/updateweatherstation.php";
// The page HotLabel1 shows and opens.
inline constexpr char kWundergroundHomePage[] = "https://www.wunderground.com/";
// The name the service sees as the sending software and user agent.
inline constexpr char kWundergroundSoftware[] = "Vintaro";
// Bytes of the service's reply that are kept.
inline constexpr qsizetype kWundergroundReplyLimit = 1024;

// Points the upload at a local test server instead of the service, for
// example "http://127.0.0.1:8080". Only plain http on a loopback address is
// taken (127.0.0.0/8, ::1, localhost), so the variable cannot send the
// station password anywhere else.
inline constexpr char kWundergroundAddressVariable[] = "KESTROVA_WUNDERGROUND_URL";

// The current UTC date and time as the service wants it:
// "2013-03-07 9:05:02" (hour without a leading zero, the rest two digits).
// Read from platform::Now(), or from `now`.
QString UtcTimestamp();
QString UtcTimestamp(const QDateTime& now);

// Pressure in inches of mercury, "29.925"; always a point. The product
// hPa x 0.029534091313264402 is rounded first to 6 significant digits, then
// that to 3 decimals (halves away from zero): 1035.7 hPa gives 30.589.
QString HpaToInchesText(double hpa);
// Temperature in °F, "70.47"; always a point. °C x 1.8 + 32, rounded first to
// 4 significant digits, then to 2 decimals: 37.8 °C gives 100.00.
QString CelsiusToFahrenheitText(double celsius);

// The two values of one report, as the service takes them; empty before the
// first measurement.
struct WeatherValues {
  QString baromin;  // HpaToInchesText
  QString tempf;    // CelsiusToFahrenheitText
};
WeatherValues WeatherValuesOf(double hpa, double celsius);

// Scheme and host (and port) the next upload goes to: the test override when
// it names a loopback http address, else kWundergroundUploadAddress.
QByteArray WundergroundUploadAddress();

// The full request URL: `address`, the upload path and the query
// ID, PASSWORD, dateutc, baromin, tempf, softwaretype=Vintaro, action=updateraw
// in that order. Every value is form-encoded (UTF-8, blanks as "+", every
// byte outside A-Z a-z 0-9 - . _ ~ as %XX), so no value can add, end or
// change a field.
QByteArray WundergroundUrl(const QByteArray& address, const QString& stationId, const QString& password,
                           const QString& dateUtc, const QString& baromin, const QString& tempf);

// Everything one request needs: its URL and its client options, the
// time-outs as set at the moment it was made.
struct WundergroundRequest {
  QByteArray url;
  HttpGetOptions options;
};
WundergroundRequest MakeWundergroundRequest(const QString& stationId, const QString& password, const QString& dateUtc,
                                            const QString& baromin, const QString& tempf);

// Sends one request, blocking until the reply or a time-out, and returns the
// reply text (at most the first 1024 bytes of the body, possibly empty).
QString WundergroundGet(const WundergroundRequest& request);

// Sends one report and returns the reply text (at most the first 1024 bytes
// of the body, possibly empty). No status code is examined. A server that
// cannot be reached, or does not answer within the time-outs (10 s to
// connect, 20 s in all), gives an empty reply.
QString WundergroundGet(const QString& stationId, const QString& password, const QString& dateUtc,
                        const QString& baromin, const QString& tempf);

// Time-outs of the requests made from now on, in milliseconds; tests shorten them. Values
// of 0 or less restore the defaults.
void SetWundergroundTimeouts(int connectMs, int totalMs);

}  // namespace kestrova::publish
