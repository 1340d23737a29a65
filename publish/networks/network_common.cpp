#include "publish/networks/network_common.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "platform/format/number_format.h"
#include "platform/format/text_format.h"
#include "settings/cp1252.h"
#include "settings/password_scramble.h"

namespace kestrova::publish {

int IntervalWithin(const NetworkInfo& info, int minutes) {
  if (minutes <= 0) return info.defaultIntervalMinutes;
  return std::clamp(minutes, info.minIntervalMinutes, info.maxIntervalMinutes);
}

bool IsLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

QByteArray CheckedServer(const QString& server) {
  const QString text = server.trimmed();
  if (text.isEmpty()) return {};
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
    return {};
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && IsLoopbackHost(url.host())))
    return url.adjusted(QUrl::StripTrailingSlash).toEncoded();
  return {};
}

QByteArray FormValue(const QString& value) { return QUrl::toPercentEncoding(value).replace("%20", "+"); }

QString PointText(double value, int decimals) { return platform::FormatFixed(value, 15, decimals); }

QString UtcDateTimeText(const QDateTime& time) { return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QString AnswerLine(const QByteArray& body, int status, const QStringList& secrets) {
  QString line = QString::fromUtf8(body).trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
  for (const QString& secret : secrets)
    if (secret.size() >= 3) {
      line.replace(secret, QStringLiteral("***"));
      line.replace(QString::fromLatin1(FormValue(secret)), QStringLiteral("***"));
    }
  line = platform::TrimBlanksAndControls(line);
  if (line.size() > 120) line = line.left(117) + QStringLiteral("...");
  if (line.isEmpty()) line = QStringLiteral("HTTP %1").arg(status);
  return line;
}

HttpGetOptions NetworkClientOptions(const NetworkSeams& seams) {
  HttpGetOptions options;
  const QString version = QCoreApplication::applicationVersion();
  options.userAgent = "Kestrova" + (version.isEmpty() ? QByteArray() : "/" + version.toUtf8());
  options.connectTimeoutMs = seams.connectTimeoutMs;
  options.totalTimeoutMs = seams.totalTimeoutMs;
  options.replyLimit = 1024;
  options.caFile = seams.caFile;
  return options;
}

NetworkOutcome::Result StatusVerdict(const HttpReply& reply) {
  return reply.status >= 200 && reply.status < 300 ? NetworkOutcome::Result::Sent : NetworkOutcome::Result::Refused;
}

NetworkJob HttpJob(HttpCall call, QStringList secrets, HttpVerdict verdict) {
  return [call = std::move(call), secrets = std::move(secrets),
          verdict = std::move(verdict)](const std::atomic<bool>& stop) {
    HttpCall cancellable = call;
    cancellable.options.cancelled = &stop;
    const HttpReply reply = HttpSend(cancellable);
    NetworkOutcome outcome;
    outcome.reply = QString::fromUtf8(reply.body);
    if (reply.status == 0) {
      outcome.result = NetworkOutcome::Result::NoAnswer;
      outcome.answer = reply.error.isEmpty() ? QStringLiteral("no answer") : reply.error;
      return outcome;
    }
    outcome.result = verdict ? verdict(reply) : StatusVerdict(reply);
    outcome.answer = AnswerLine(reply.body, reply.status, secrets);
    return outcome;
  };
}

QString ReadSecret(const settings::IniFile& ini, QStringView section, QStringView key) {
  const std::optional<QString> raw = ini.RawValue(section, key);
  if (!raw) return {};
  return settings::FromCp1252(settings::UnscramblePasswordBytes(settings::DecodeScrambledValue(*raw)));
}

bool WriteSecret(settings::IniFile& ini, QStringView section, QStringView key, const QString& secret) {
  return ini.WriteString(section, key,
                         settings::EncodeScrambledValue(settings::ScramblePasswordBytes(settings::ToCp1252(secret))));
}

std::optional<double> DegreesFromText(const QString& text, double limit) {
  QString t = text.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  if (t.isEmpty()) return std::nullopt;
  bool ok = false;
  const double value = t.toDouble(&ok);
  if (!ok || !std::isfinite(value) || std::abs(value) > limit) return std::nullopt;
  return value;
}

QString DegreesText(std::optional<double> degrees) {
  if (!degrees) return {};
  QString text = PointText(*degrees, 6);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

std::optional<double> ReadDegrees(const settings::IniFile& ini, QStringView section, QStringView key, double limit) {
  return DegreesFromText(ini.ReadString(section, key, QString()), limit);
}

bool WriteDegrees(settings::IniFile& ini, QStringView section, QStringView key, std::optional<double> degrees) {
  return ini.WriteString(section, key, DegreesText(degrees));
}

NetworkAccount ReadAccount(const settings::IniFile& ini, const AccountKeys& keys) {
  NetworkAccount a;
  a.enabled = ini.ReadBool(keys.section, u"Enabled", false);
  a.id = ini.ReadString(keys.section, keys.id, QString());
  a.secret = ReadSecret(ini, keys.section, keys.secret);
  a.server = ini.ReadString(keys.section, u"Server", QString::fromLatin1(keys.server));
  if (a.server.trimmed().isEmpty()) a.server = QString::fromLatin1(keys.server);
  a.intervalMinutes = ini.ReadInteger(keys.section, u"Interval", keys.defaultInterval);
  return a;
}

bool WriteAccount(settings::IniFile& ini, const AccountKeys& keys, const NetworkAccount& a) {
  return ini.WriteBool(keys.section, u"Enabled", a.enabled) && ini.WriteString(keys.section, keys.id, a.id) &&
         WriteSecret(ini, keys.section, keys.secret, a.secret) && ini.WriteString(keys.section, u"Server", a.server) &&
         ini.WriteInteger(keys.section, u"Interval", a.intervalMinutes);
}

}  // namespace kestrova::publish
