#include "station/core/station_status.h"

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "platform/log/log.h"
#include "station/core/station.h"

namespace kestrova::station {

void StationStatus::Reserve(const QString& name, bool whole) {
  if (Find(name)) return;
  parts_.push_back({name, {}, false, {}, whole});
  emit changed(name);
}

void StationStatus::Set(const QString& name, Text text, bool problem, Text detail) {
  auto it = std::find_if(parts_.begin(), parts_.end(), [&](const Part& p) { return p.name == name; });
  if (it == parts_.end()) it = parts_.insert(parts_.end(), Part{name});
  it->text = std::move(text);
  it->problem = problem;
  it->detail = std::move(detail);
  emit changed(name);
}

void StationStatus::Clear(const QString& name) {
  if (!Find(name)) return;
  Set(name, {});
}

const StationStatus::Part* StationStatus::Find(const QString& name) const {
  const auto it = std::find_if(parts_.begin(), parts_.end(), [&](const Part& p) { return p.name == name; });
  return it == parts_.end() ? nullptr : &*it;
}

QString StationStatus::TextOf(const QString& name) const {
  const Part* part = Find(name);
  return part && part->text ? part->text(language::LanguageOf(language::CurrentLanguage())) : QString();
}

void StationStatus::Refresh() {
  // Names first: a view may set or remove parts while it is told.
  std::vector<QString> names;
  for (const Part& p : parts_) names.push_back(p.name);
  for (const QString& name : names) emit changed(name);
}

namespace {

using language::Language;
using language::TextId;

void Log(const QString& line, platform::LogPriority priority = platform::LogPriority::Notice) {
  platform::Log(priority, line);
}

QString TimeOfDay(const QDateTime& t) { return t.time().toString(QStringLiteral("HH:mm:ss")); }

StationStatus::Text Fixed(TextId id) {
  return [id](Language l) { return language::Text(id, l); };
}

StationStatus::Text AtTime(TextId id, const QDateTime& time) {
  return [id, time](Language l) { return language::Text(id, l).arg(TimeOfDay(time)); };
}

// ---- the sensor -----------------------------------------------------------------

enum class SensorShown { Searching, Measuring, NotAnswering, NotFound, NotOpened };

SensorShown SensorShownBy(const Station& station) {
  switch (station.SensorStatus()) {
    case SensorState::Measuring: return SensorShown::Measuring;
    case SensorState::NotAnswering: return SensorShown::NotAnswering;
    case SensorState::NotFound: break;
  }
  return station.SensorFound() ? SensorShown::NotOpened : SensorShown::NotFound;
}

TextId SensorText(SensorShown shown) {
  switch (shown) {
    case SensorShown::Searching: return TextId::TForm1_StatusSensorSearching;
    case SensorShown::Measuring: return TextId::TForm1_StatusSensorMeasuring;
    case SensorShown::NotAnswering: return TextId::TForm1_StatusSensorNotAnswering;
    case SensorShown::NotFound: return TextId::TForm1_StatusSensorNotFound;
    case SensorShown::NotOpened: return TextId::TForm1_StatusSensorNotOpened;
  }
  return TextId::TForm1_StatusSensorNotFound;
}

// The log's line for the sensor becoming `shown`; `measuredBefore`: it was
// measuring at some time before; `path`: the device node found.
QString SensorLogLine(SensorShown shown, bool measuredBefore, const QString& serial, const QString& path) {
  const QString which = serial.isEmpty() ? QString() : " (serial " + serial + ")";
  switch (shown) {
    case SensorShown::Searching: return {};
    case SensorShown::Measuring: return (measuredBefore ? "sensor found again" : "sensor found") + which;
    case SensorShown::NotAnswering: return "sensor lost: it does not answer";
    case SensorShown::NotFound:
      return measuredBefore ? "sensor lost: it is gone" : "no sensor found (kestrova --check-sensor tells why)";
    case SensorShown::NotOpened:
      return "sensor found at " + path +
             ", but this user may not open it: install the udev rule 69-kestrova-sensor.rules and plug the sensor in "
             "again (kestrova --check-sensor tells more)";
  }
  return {};
}

void FollowSensor(StationStatus& status, Station& station) {
  struct Seen {
    SensorShown shown = SensorShown::Searching;
    bool measured = false;
  };
  auto seen = std::make_shared<Seen>();
  status.Set(QStringLiteral("sensor"), Fixed(SensorText(SensorShown::Searching)));
  const auto update = [&status, &station, seen] {
    const SensorShown shown = SensorShownBy(station);
    if (shown == seen->shown) return;
    seen->shown = shown;
    // The fix goes with the text: what the line has no room for.
    const StationStatus::Text detail =
        shown == SensorShown::NotOpened ? Fixed(TextId::TForm1_StatusSensorNotOpenedDetail) : StationStatus::Text();
    status.Set(QStringLiteral("sensor"), Fixed(SensorText(shown)), shown != SensorShown::Measuring, detail);
    Log(SensorLogLine(shown, seen->measured, station.SensorSerialNumber(), station.SensorPath()),
        shown == SensorShown::Measuring ? platform::LogPriority::Notice : platform::LogPriority::Warning);
    if (shown == SensorShown::Measuring) seen->measured = true;
  };
  QObject::connect(&station, &Station::sensorSearched, &status, update);
  QObject::connect(&station, &Station::sensorStateChanged, &status, update);
}

// ---- the uploads ----------------------------------------------------------------

void FollowFtp(StationStatus& status, Station& station) {
  // An upload's time is when it started: the due moment whose pictures it sends.
  auto started = std::make_shared<QDateTime>();
  QObject::connect(&station.Ftp(), &publish::FtpUploads::started, &status,
                   [&station, started] { *started = station.Now(); });
  QObject::connect(
      &station.Ftp(), &publish::FtpUploads::finished, &status,
      [&status, &station, started](publish::FtpRunResult result) {
        // The FTP window's test is not an upload.
        if (station.Ftp().LastRunWasTest()) return;
        const QDateTime now = started->isValid() ? *started : station.Now();
        if (result == publish::FtpRunResult::Finished) {
          status.Set(QStringLiteral("ftp"), AtTime(TextId::TForm1_StatusFtpSent, now));
          return;
        }
        const auto problem = publish::FtpProblemText(result);
        if (!problem) return;
        status.Set(
            QStringLiteral("ftp"),
            [id = *problem, now](Language l) {
              return language::Text(TextId::TForm1_StatusFtpFailed, l).arg(TimeOfDay(now), language::Text(id, l));
            },
            true);
        Log("FTP upload failed: " + language::Text(*problem, Language::English), platform::LogPriority::Warning);
      });
}

// The first line of a reply, short, without the password in it (a server
// may repeat the request).
QString ReplyShown(const QString& reply, const QString& password) {
  QString line = reply.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
  if (password.size() >= 3) line.replace(password, QStringLiteral("***"));
  if (line.size() > 80) line = line.left(77) + QStringLiteral("...");
  return line;
}

void FollowWunderground(StationStatus& status, Station& station) {
  QObject::connect(&station.Wunderground(), &publish::WundergroundReports::replied, &status,
                   [&status, &station](const QString& reply) {
                     const QDateTime now = station.Now();
                     const QString shown = ReplyShown(reply, station.Settings().Values().wuPassword.trimmed());
                     if (shown.startsWith(QLatin1String("success"), Qt::CaseInsensitive)) {
                       status.Set(QStringLiteral("wunderground"), AtTime(TextId::TForm1_StatusWuSent, now));
                       return;
                     }
                     if (shown.isEmpty()) {
                       status.Set(QStringLiteral("wunderground"), AtTime(TextId::TForm1_StatusWuNoAnswer, now), true);
                       Log("Weather Underground report failed: no answer", platform::LogPriority::Warning);
                       return;
                     }
                     status.Set(QStringLiteral("wunderground"), AtTime(TextId::TForm1_StatusWuRefused, now), true,
                                [shown](Language) { return shown; });
                     Log("Weather Underground report failed: the server answered \"" + shown + "\"",
                         platform::LogPriority::Warning);
                   });
}

std::optional<TextId> MqttText(publish::MqttStatus::Kind kind) {
  using K = publish::MqttStatus::Kind;
  switch (kind) {
    case K::Connecting: return TextId::TForm1_StatusMqttConnecting;
    case K::Connected: return TextId::TForm1_StatusMqttConnected;
    case K::AuthRefused: return TextId::TForm1_StatusMqttLoginRefused;
    case K::Refused: return TextId::TForm1_StatusMqttRefused;
    case K::Unreachable: return TextId::TForm1_StatusMqttNoConnection;
    case K::TlsFailed: return TextId::TForm1_StatusMqttTlsFailed;
    case K::Off:
    case K::TestSent: break;
  }
  return std::nullopt;
}

// The log's words for a failed or lost connection: ours, with the library's
// or the system's own detail where it says more.
QString MqttProblemLine(const publish::MqttStatus& s, const QString& broker) {
  using K = publish::MqttStatus::Kind;
  using C = publish::MqttStatus::Cause;
  QString what;
  switch (s.kind) {
    case K::AuthRefused: what = "the broker refused the user name or password"; break;
    case K::Refused: what = "the broker refused the connection"; break;
    case K::TlsFailed: what = "the secure connection failed"; break;
    case K::Unreachable:
      what = s.cause == C::TooMuchData ? "the broker sent more than it could owe; cut off" : "no connection";
      break;
    default: return {};
  }
  const QString detail = s.detail.trimmed();
  return "MQTT: " + what + " (" + broker + ")" + (detail.isEmpty() ? QString() : ": " + detail);
}

void FollowMqtt(StationStatus& status, Station& station) {
  struct Logged {
    publish::MqttStatus::Kind kind = publish::MqttStatus::Kind::Off;
    publish::MqttStatus::Cause cause = publish::MqttStatus::Cause::None;
    bool problem = false;
  };
  auto logged = std::make_shared<Logged>();
  QObject::connect(&station.Mqtt(), &publish::MqttPublisher::statusChanged, &status,
                   [&status, &station, logged](const publish::MqttStatus& s) {
                     const auto id = MqttText(s.kind);
                     if (!id) {
                       if (s.kind == publish::MqttStatus::Kind::Off) status.Clear(QStringLiteral("mqtt"));
                       *logged = {};
                       return;
                     }
                     using K = publish::MqttStatus::Kind;
                     const bool problem = s.kind != K::Connecting && s.kind != K::Connected;
                     status.Set(QStringLiteral("mqtt"), AtTime(*id, station.Now()), problem);
                     // Retries of the same failure are not told again.
                     const publish::MqttSettings& settings = station.Mqtt().Settings();
                     const QString broker = settings.host + ':' + QString::number(settings.port);
                     if (problem && (s.kind != logged->kind || s.cause != logged->cause)) {
                       Log(MqttProblemLine(s, broker), platform::LogPriority::Warning);
                       *logged = {s.kind, s.cause, true};
                     } else if (s.kind == K::Connected && logged->problem) {
                       Log("MQTT: connected again (" + broker + ")");
                       *logged = {s.kind, s.cause, false};
                     }
                   });
}

// ---- the weather networks ---------------------------------------------------------

TextId ProblemReason(publish::NetworkProblem problem) {
  using P = publish::NetworkProblem;
  switch (problem) {
    case P::AccountMissing: return TextId::NetworksWindow_AccountMissingReason;
    case P::PositionMissing: return TextId::NetworksWindow_PositionMissingReason;
    case P::AltitudeMissing: return TextId::NetworksWindow_AltitudeMissingReason;
    case P::ServerRefused: return TextId::NetworksWindow_ServerRefusedReason;
    case P::StillRunning:
    case P::None: break;
  }
  return TextId::NetworksWindow_StillRunningReason;
}

QString OutcomeLogLine(const QString& name, const publish::NetworkOutcome& outcome) {
  using R = publish::NetworkOutcome::Result;
  switch (outcome.result) {
    case R::Sent: return name + ": reports go through again (the server answered \"" + outcome.answer + "\")";
    case R::Refused: return name + " report refused: the server answered \"" + outcome.answer + "\"";
    case R::NoAnswer: return name + " report failed: no answer (" + outcome.answer + ")";
  }
  return {};
}

// Each network's part says its last report; a failure is told to the log
// once, until the network takes reports again (which is told too).
void FollowNetworks(StationStatus& status, Station& station) {
  publish::NetworkReports& networks = station.Networks();
  auto names = std::make_shared<std::map<QString, QString>>();
  for (int i = 0; i < networks.Count(); ++i) {
    const publish::NetworkInfo& info = networks.At(i).Info();
    (*names)[QString::fromLatin1(info.key)] = QString::fromLatin1(info.name);
    status.Reserve(QString::fromLatin1(info.key));
  }
  // What was told to the log last, by network: empty when nothing is wrong.
  auto logged = std::make_shared<std::map<QString, QString>>();
  const auto tell = [logged](const QString& key, const QString& problem, const QString& line) {
    QString& last = (*logged)[key];
    if (problem == last) return;
    if (!problem.isEmpty() || !last.isEmpty())
      Log(line, problem.isEmpty() ? platform::LogPriority::Notice : platform::LogPriority::Warning);
    last = problem;
  };
  QObject::connect(&networks, &publish::NetworkReports::reported, &status,
                   [&status, &station, names, tell](const QString& key, const publish::NetworkOutcome& outcome) {
                     const QString name = names->at(key);
                     const QDateTime now = station.Now();
                     using R = publish::NetworkOutcome::Result;
                     const TextId id = outcome.result == R::Sent      ? TextId::TForm1_StatusNetworkSent
                                       : outcome.result == R::Refused ? TextId::TForm1_StatusNetworkRefused
                                                                      : TextId::TForm1_StatusNetworkNoAnswer;
                     const QString answer = outcome.answer;
                     status.Set(
                         key, [id, name, now](Language l) { return language::Text(id, l).arg(name, TimeOfDay(now)); },
                         outcome.result != R::Sent, [answer](Language) { return answer; });
                     const QString problem = outcome.result == R::Sent
                                                 ? QString()
                                                 : QString::number(int(outcome.result)) + ' ' + outcome.answer;
                     tell(key, problem, OutcomeLogLine(name, outcome));
                   });
  QObject::connect(&networks, &publish::NetworkReports::notSent, &status,
                   [&status, &station, names, tell](const QString& key, publish::NetworkProblem problem) {
                     const QString name = names->at(key);
                     const QDateTime now = station.Now();
                     const TextId reason = ProblemReason(problem);
                     status.Set(
                         key,
                         [name, now, reason](Language l) {
                           return language::Text(TextId::TForm1_StatusNetworkNotSent, l)
                               .arg(name, TimeOfDay(now) + ' ' + language::Text(reason, l));
                         },
                         true);
                     // A report that still goes was told when it failed: a
                     // server that never answers is logged once, not at each skip.
                     if (problem != publish::NetworkProblem::StillRunning)
                       tell(key, QStringLiteral("not sent %1").arg(int(problem)),
                            name + " report not sent " + language::Text(reason, Language::English));
                   });
  QObject::connect(&networks, &publish::NetworkReports::switchedOff, &status, [&status, logged](const QString& key) {
    status.Clear(key);
    logged->erase(key);
  });
}

}  // namespace

void LogStart(const QString& settingsFile, const QString& dataFolder, const QString& journalFolder) {
  const QString version = QCoreApplication::applicationVersion();
  using platform::LogPriority;
  Log(QStringLiteral("Kestrova %1starts").arg(version.isEmpty() ? QString() : version + ' '), LogPriority::Info);
  Log("settings file: " + settingsFile, LogPriority::Info);
  Log("day files (lists and graphs) go to: " + dataFolder, LogPriority::Info);
  Log("the day journals are kept in: " + journalFolder, LogPriority::Info);
}

void FollowStation(StationStatus& status, Station& station) {
  status.Reserve(QStringLiteral("sensor"), true);
  status.Reserve(QStringLiteral("measured"), true);
  for (const char* upload : {"ftp", "wunderground", "mqtt"}) status.Reserve(QString::fromLatin1(upload));
  FollowSensor(status, station);
  status.Set(QStringLiteral("measured"), Fixed(TextId::TForm1_StatusNoMeasurement));
  QObject::connect(&station, &Station::measurementAdded, &status, [&status](const Measurement& m) {
    status.Set(QStringLiteral("measured"), AtTime(TextId::TForm1_StatusLastMeasurement, m.time));
  });
  FollowFtp(status, station);
  FollowWunderground(status, station);
  FollowMqtt(status, station);
  FollowNetworks(status, station);
  // The texts follow the language (the station sets it first).
  QObject::connect(&station.Settings(), &settings::SettingsModel::changedKey, &status,
                   [&status](settings::SettingKey key) {
                     if (key == settings::SettingKey::Language) status.Refresh();
                   });
  QObject::connect(&station.Settings(), &settings::SettingsModel::loaded, &status, [&status] { status.Refresh(); });
}

}  // namespace kestrova::station
