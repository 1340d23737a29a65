#include "publish/wunderground/wunderground.h"

#include <QHostAddress>
#include <QUrl>
#include <cmath>

#include "platform/clock/clock.h"
#include "platform/format/number_format.h"
#include "publish/wunderground/http_get.h"

namespace kestrova::publish {
namespace {

constexpr int kConnectTimeoutMs = 10000;
constexpr int kTotalTimeoutMs = 20000;

struct Timeouts {
  int connectMs = kConnectTimeoutMs;
  int totalMs = kTotalTimeoutMs;
};

Timeouts& CurrentTimeouts() {
  static Timeouts timeouts;
  return timeouts;
}

QByteArray FormValue(const QString& value) { return QUrl::toPercentEncoding(value).replace("%20", "+"); }

QString TwoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

bool IsLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

// Rounds to `significant` digits first and then the result to `decimals`,
// so 30.5884583 with (6, 3) goes 30.5885, then 30.589.
QString SignificantThenFixed(double value, int significant, int decimals) {
  if (!std::isfinite(value)) return platform::FormatFixed(value, significant, decimals);
  const double rounded = platform::FormatFixed(value, significant, 30).toDouble();
  return platform::FormatFixed(rounded, significant, decimals);
}

}  // namespace

QString HpaToInchesText(double hpa) { return SignificantThenFixed(hpa * 0.029534091313264402, 6, 3); }

QString CelsiusToFahrenheitText(double celsius) { return SignificantThenFixed(celsius * 1.8 + 32, 4, 2); }

WeatherValues WeatherValuesOf(double hpa, double celsius) {
  return {HpaToInchesText(hpa), CelsiusToFahrenheitText(celsius)};
}

QString UtcTimestamp() { return UtcTimestamp(platform::Now()); }

QString UtcTimestamp(const QDateTime& now) {
  const QDateTime utc = now.toUTC();
  const QDate d = utc.date();
  const QTime t = utc.time();
  return QStringLiteral("%1-%2-%3 %4:%5:%6")
      .arg(d.year())
      .arg(TwoDigits(d.month()), TwoDigits(d.day()))
      .arg(t.hour())
      .arg(TwoDigits(t.minute()), TwoDigits(t.second()));
}

QByteArray WundergroundUploadAddress() {
  const QString text = qEnvironmentVariable(kWundergroundAddressVariable);
  if (!text.isEmpty()) {
    const QUrl url(text, QUrl::StrictMode);
    const bool bare = url.path().isEmpty() || url.path() == QLatin1String("/");
    if (url.isValid() && url.scheme() == QLatin1String("http") && IsLoopbackHost(url.host()) &&
        url.userInfo().isEmpty() && bare && !url.hasQuery() && !url.hasFragment()) {
      return url.adjusted(QUrl::RemovePath).toEncoded();
    }
  }
  return QByteArray(kWundergroundUploadAddress);
}

QByteArray WundergroundUrl(const QByteArray& address, const QString& stationId, const QString& password,
                           const QString& dateUtc, const QString& baromin, const QString& tempf) {
  QByteArray url = address;
  url += kWundergroundUploadPath;
  url += "?ID=" + FormValue(stationId);
  url += "&PASSWORD=" + FormValue(password);
  url += "&dateutc=" + FormValue(dateUtc);
  url += "&baromin=" + FormValue(baromin);
  url += "&tempf=" + FormValue(tempf);
  url += "&softwaretype=" + FormValue(QString::fromLatin1(kWundergroundSoftware));
  url += "&action=updateraw";
  return url;
}

WundergroundRequest MakeWundergroundRequest(const QString& stationId, const QString& password, const QString& dateUtc,
                                            const QString& baromin, const QString& tempf) {
  WundergroundRequest request;
  request.options.userAgent = kWundergroundSoftware;
  request.options.connectTimeoutMs = CurrentTimeouts().connectMs;
  request.options.totalTimeoutMs = CurrentTimeouts().totalMs;
  request.options.replyLimit = kWundergroundReplyLimit;
  request.url = WundergroundUrl(WundergroundUploadAddress(), stationId, password, dateUtc, baromin, tempf);
  return request;
}

QString WundergroundGet(const WundergroundRequest& request) {
  return QString::fromUtf8(HttpGet(request.url, request.options));
}

QString WundergroundGet(const QString& stationId, const QString& password, const QString& dateUtc,
                        const QString& baromin, const QString& tempf) {
  return WundergroundGet(MakeWundergroundRequest(stationId, password, dateUtc, baromin, tempf));
}

void SetWundergroundTimeouts(int connectMs, int totalMs) {
  CurrentTimeouts().connectMs = connectMs > 0 ? connectMs : kConnectTimeoutMs;
  CurrentTimeouts().totalMs = totalMs > 0 ? totalMs : kTotalTimeoutMs;
}

}  // namespace kestrova::publish
