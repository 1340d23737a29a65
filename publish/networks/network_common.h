// What the weather networks share: the check of a Server address, the
// texts of values and times, the HTTP exchange as a report's job, and the
// settings' secrets and positions. Each network's own file holds only what
// differs.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "publish/networks/network.h"
#include "publish/wunderground/http_get.h"
#include "settings/ini_file.h"

namespace kestrova::publish {

// The address a request goes to, from a Server key: https anywhere, plain
// http only on this computer (127.0.0.0/8, ::1, localhost), never with a
// user, a query or a fragment in it. Empty when refused.
QByteArray CheckedServer(const QString& server);
bool IsLoopbackHost(const QString& host);

// A form value: UTF-8, blanks as "+", every byte outside A-Z a-z 0-9 - . _ ~
// as %XX, so no value can add, end or change a field.
QByteArray FormValue(const QString& value);
// `value` with `decimals` decimals and a point, halves away from zero.
QString PointText(double value, int decimals);
// "2013-03-07 09:05:02" in UTC.
QString UtcDateTimeText(const QDateTime& time);

// The first line of a reply, short, with every secret replaced by "***"
// (a server may repeat the request); "HTTP 401" when the body is empty.
QString AnswerLine(const QByteArray& body, int status, const QStringList& secrets);

// The client's options for a network's request: the station's name as the
// agent, the seams' time-outs and trust.
HttpGetOptions NetworkClientOptions(const NetworkSeams& seams);

// The HTTP exchange of a report: `call` is sent; no answer at all is
// NoAnswer, and an answer is what `verdict` says of it (nullptr: any 2xx is
// Sent, anything else Refused).
using HttpVerdict = std::function<NetworkOutcome::Result(const HttpReply&)>;
NetworkJob HttpJob(HttpCall call, QStringList secrets, HttpVerdict verdict = nullptr);
NetworkOutcome::Result StatusVerdict(const HttpReply& reply);

// --- settings ------------------------------------------------------------------
// A secret of a section, stored scrambled like the FTP and Weather Underground passwords.
QString ReadSecret(const settings::IniFile& ini, QStringView section, QStringView key);
bool WriteSecret(settings::IniFile& ini, QStringView section, QStringView key, const QString& secret);
// Decimal degrees within +-limit, written with a point; empty or unreadable: none.
std::optional<double> ReadDegrees(const settings::IniFile& ini, QStringView section, QStringView key, double limit);
bool WriteDegrees(settings::IniFile& ini, QStringView section, QStringView key, std::optional<double> degrees);
// Degrees typed by the user ("52.09", "52,09", "-5.1"); none when empty or
// not a number within +-limit.
std::optional<double> DegreesFromText(const QString& text, double limit);
QString DegreesText(std::optional<double> degrees);

// The account of a network that takes an ID, a secret and a base URL.
struct NetworkAccount {
  bool enabled = false;     // "Enabled"
  QString id;               // the station's ID there
  QString secret;           // its password or key, stored scrambled
  QString server;           // "Server": the request's base URL
  int intervalMinutes = 0;  // "Interval"

  friend bool operator==(const NetworkAccount&, const NetworkAccount&) = default;
};
// The names an account's keys have in a network's section.
struct AccountKeys {
  const char16_t* section;  // "WOW"
  const char16_t* id;       // "SiteID"
  const char16_t* secret;   // "AuthKey"
  const char* server;       // the default Server
  int defaultInterval;
};
NetworkAccount ReadAccount(const settings::IniFile& ini, const AccountKeys& keys);
bool WriteAccount(settings::IniFile& ini, const AccountKeys& keys, const NetworkAccount& account);

}  // namespace kestrova::publish
