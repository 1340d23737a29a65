#include "publish/networks/cwop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <cmath>

#include "platform/format/text_format.h"
#include "publish/networks/network_common.h"

namespace kestrova::publish {
namespace {

constexpr quint16 kAprsIsPort = 14580;

// Degrees to "DDMM.mm" (`width` digits of degrees) and the hemisphere letter.
QByteArray AprsDegrees(double degrees, int width, char positive, char negative) {
  const long hundredths = std::lround(std::abs(degrees) * 6000.0);  // hundredths of a minute
  const long whole = hundredths / 6000;
  const long minuteHundredths = hundredths % 6000;
  QByteArray text = QByteArray::number(qlonglong(whole)).rightJustified(width, '0');
  text += QByteArray::number(qlonglong(minuteHundredths / 100)).rightJustified(2, '0');
  text += '.';
  text += QByteArray::number(qlonglong(minuteHundredths % 100)).rightJustified(2, '0');
  text += degrees < 0 && hundredths != 0 ? negative : positive;
  return text;
}

QByteArray AprsTemperature(double celsius) {
  // Three characters: -99 to 999 °F.
  const long f = std::max(std::lround(celsius * 1.8 + 32), -99L);
  if (f < 0) return "-" + QByteArray::number(qlonglong(-f)).rightJustified(2, '0');
  return QByteArray::number(qlonglong(std::min(f, 999L))).rightJustified(3, '0');
}

// The station ID as APRS takes it: letters, digits and "-", in capitals.
QString CallSign(const QString& id) {
  QString call = platform::TrimBlanksAndControls(id).toUpper();
  static const QRegularExpression valid(QStringLiteral("^[A-Z0-9]{1,6}(-[0-9A-Z]{1,2})?$"));
  return valid.match(call).hasMatch() ? call : QString();
}

// Reads one line within the deadline; empty when none came.
QByteArray ReadLine(QTcpSocket& socket, const QDeadlineTimer& deadline, const std::atomic<bool>& stop) {
  while (!socket.canReadLine()) {
    if (stop.load() || deadline.hasExpired() || socket.state() != QAbstractSocket::ConnectedState) return {};
    if (socket.bytesAvailable() > 4096) return {};  // no line in what a server would say
    socket.waitForReadyRead(static_cast<int>(std::min<qint64>(200, std::max<qint64>(1, deadline.remainingTime()))));
  }
  return socket.readLine(4096).trimmed();
}

struct Exchange {
  QByteArray login, packet;
  int passcode = -1;
  NetworkSeams seams;
};

NetworkOutcome SendTo(const CwopServer& server, const Exchange& x, const std::atomic<bool>& stop) {
  QTcpSocket socket;
  socket.connectToHost(server.host, server.port);
  QDeadlineTimer connecting(x.seams.connectTimeoutMs);
  while (socket.state() != QAbstractSocket::ConnectedState) {
    if (stop.load() || connecting.hasExpired() || socket.state() == QAbstractSocket::UnconnectedState) break;
    socket.waitForConnected(200);
  }
  NetworkOutcome outcome;
  if (socket.state() != QAbstractSocket::ConnectedState) {
    outcome.answer =
        socket.error() == QAbstractSocket::UnknownSocketError ? QStringLiteral("no connection") : socket.errorString();
    return outcome;
  }
  const QDeadlineTimer deadline(x.seams.totalTimeoutMs);
  socket.write(x.login);
  // The server's banner ("# aprsc ...") may come first; its answer to the
  // login is the line that starts "# logresp".
  QByteArray answer;
  while (!answer.startsWith("# logresp")) {
    answer = ReadLine(socket, deadline, stop);
    if (answer.isEmpty()) break;
  }
  if (!answer.startsWith("# logresp")) {
    outcome.answer = QStringLiteral("no answer to the login");
    return outcome;
  }
  outcome.answer = AnswerLine(answer, 0, {});
  const bool unverified = answer.contains(" unverified");
  if (unverified && x.passcode != -1) {
    outcome.result = NetworkOutcome::Result::Refused;
    return outcome;
  }
  socket.write(x.packet);
  while (socket.bytesToWrite() > 0 && !stop.load() && !deadline.hasExpired()) socket.waitForBytesWritten(200);
  if (socket.bytesToWrite() > 0) {
    outcome.answer = QStringLiteral("the packet could not be written");
    return outcome;
  }
  socket.disconnectFromHost();
  if (socket.state() != QAbstractSocket::UnconnectedState) socket.waitForDisconnected(500);
  outcome.result = NetworkOutcome::Result::Sent;
  return outcome;
}

}  // namespace

CwopSettings ReadCwopSettings(const settings::IniFile& ini) {
  const CwopSettings d;
  CwopSettings s;
  s.enabled = ini.ReadBool(u"CWOP", u"Enabled", d.enabled);
  s.stationId = ini.ReadString(u"CWOP", u"StationID", d.stationId);
  s.passcode = ini.ReadInteger(u"CWOP", u"Passcode", d.passcode);
  if (s.passcode < -1 || s.passcode > 32767) s.passcode = d.passcode;
  s.latitude = ReadDegrees(ini, u"CWOP", u"Latitude", 90);
  s.longitude = ReadDegrees(ini, u"CWOP", u"Longitude", 180);
  s.servers = ini.ReadString(u"CWOP", u"Server", d.servers);
  if (s.servers.trimmed().isEmpty()) s.servers = d.servers;
  s.intervalMinutes = ini.ReadInteger(u"CWOP", u"Interval", d.intervalMinutes);
  return s;
}

bool WriteCwopSettings(settings::IniFile& ini, const CwopSettings& s) {
  return ini.WriteBool(u"CWOP", u"Enabled", s.enabled) && ini.WriteString(u"CWOP", u"StationID", s.stationId) &&
         ini.WriteInteger(u"CWOP", u"Passcode", s.passcode) && WriteDegrees(ini, u"CWOP", u"Latitude", s.latitude) &&
         WriteDegrees(ini, u"CWOP", u"Longitude", s.longitude) && ini.WriteString(u"CWOP", u"Server", s.servers) &&
         ini.WriteInteger(u"CWOP", u"Interval", s.intervalMinutes);
}

QList<CwopServer> CwopServerList(const QString& servers) {
  QList<CwopServer> list;
  static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
  static const QRegularExpression entry(
      QStringLiteral("^(?:\\[([0-9A-Fa-f:.]+)\\]|([A-Za-z0-9.-]+))(?::(\\d{1,5}))?$"));
  for (const QString& item : servers.split(separators, Qt::SkipEmptyParts)) {
    const QRegularExpressionMatch m = entry.match(item);
    if (!m.hasMatch()) continue;
    CwopServer server;
    server.host = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
    if (m.hasCaptured(3) && !m.captured(3).isEmpty()) {
      const int port = m.captured(3).toInt();
      if (port < 1 || port > 65535) continue;
      server.port = static_cast<quint16>(port);
    } else {
      server.port = kAprsIsPort;
    }
    list.append(server);
  }
  return list;
}

QByteArray CwopLogin(const QString& stationId, int passcode, const QString& version) {
  return "user " + stationId.toLatin1() + " pass " + QByteArray::number(passcode) + " vers Kestrova " +
         (version.isEmpty() ? QByteArray("0") : version.toLatin1()) + "\r\n";
}

QByteArray AprsLatitude(double degrees) { return AprsDegrees(degrees, 2, 'N', 'S'); }
QByteArray AprsLongitude(double degrees) { return AprsDegrees(degrees, 3, 'E', 'W'); }

QByteArray CwopPacket(const QString& stationId, const QDateTime& time, double latitude, double longitude,
                      double celsius, double altimeterHpa) {
  const QDateTime utc = time.toUTC();
  const long tenths = std::clamp(std::lround(altimeterHpa * 10), 0L, 99999L);
  return stationId.toLatin1() + ">APRS,TCPIP*:@" + utc.toString(QStringLiteral("ddHHmm")).toLatin1() + "z" +
         AprsLatitude(latitude) + "/" + AprsLongitude(longitude) + "_.../...g...t" + AprsTemperature(celsius) + "b" +
         QByteArray::number(qlonglong(tenths)).rightJustified(5, '0') + "\r\n";
}

NetworkPrepared CwopNetwork::Prepare(const NetworkReading& reading, const NetworkSeams& seams) {
  const CwopSettings& s = Settings();
  const QString call = CallSign(s.stationId);
  if (call.isEmpty()) return {NetworkProblem::AccountMissing, {}};
  if (!s.latitude || !s.longitude) return {NetworkProblem::PositionMissing, {}};
  const QList<CwopServer> servers = CwopServerList(s.servers);
  if (servers.isEmpty()) return {NetworkProblem::ServerRefused, {}};
  if (!reading.HasAltitude()) return {NetworkProblem::AltitudeMissing, {}};
  Exchange x;
  x.login = CwopLogin(call, s.passcode, QCoreApplication::applicationVersion());
  x.packet = CwopPacket(call, reading.time, *s.latitude, *s.longitude, reading.celsius, reading.altimeterHpa);
  x.passcode = s.passcode;
  x.seams = seams;
  return {NetworkProblem::None, [servers, x](const std::atomic<bool>& stop) {
            NetworkOutcome outcome;
            for (const CwopServer& server : servers) {
              outcome = SendTo(server, x, stop);
              if (outcome.result != NetworkOutcome::Result::NoAnswer || stop.load()) break;
            }
            return outcome;
          }};
}

}  // namespace kestrova::publish
