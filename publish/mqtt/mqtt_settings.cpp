#include "publish/mqtt/mqtt_settings.h"

#include <QSysInfo>

#include "settings/cp1252.h"
#include "settings/password_scramble.h"

namespace kestrova::publish {
namespace {

constexpr qsizetype kMaxHostLength = 253;
constexpr qsizetype kMaxPrefixLength = 200;

bool HasBlankOrControl(const QString& text) {
  for (QChar c : text)
    if (c.isSpace() || c.category() == QChar::Other_Control) return true;
  return false;
}

bool HasControl(const QString& text) {
  for (QChar c : text)
    if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
      return true;
  return false;
}

}  // namespace

const QStringList& MqttKeys() {
  static const QStringList keys{"Enabled",         "Host",     "Port", "UseTLS", "User", "Password", "TopicPrefix",
                                "PublishInterval", "Discovery"};
  return keys;
}

QString DefaultMqttTopicPrefix() {
  QString host = QSysInfo::machineHostName();
  for (QChar& c : host)
    if (c == '/' || c == '+' || c == '#' || c.isSpace() || c.category() == QChar::Other_Control) c = '_';
  if (host.isEmpty()) host = QStringLiteral("station");
  return QStringLiteral("kestrova/") + host;
}

MqttSettings DefaultMqttSettings() {
  MqttSettings s;
  s.topicPrefix = DefaultMqttTopicPrefix();
  return s;
}

MqttProblem ValidateHost(const QString& host) {
  if (host.isEmpty()) return MqttProblem::HostMissing;
  if (host.size() > kMaxHostLength || HasBlankOrControl(host)) return MqttProblem::HostInvalid;
  return MqttProblem::None;
}

MqttProblem ValidateTopicPrefix(const QString& prefix) {
  if (prefix.isEmpty() || prefix.size() > kMaxPrefixLength || prefix.startsWith('/') || prefix.contains('+') ||
      prefix.contains('#') || HasControl(prefix))
    return MqttProblem::PrefixInvalid;
  return MqttProblem::None;
}

MqttProblem ValidateMqttSettings(const MqttSettings& s) {
  const MqttProblem host = ValidateHost(s.host);
  if (host == MqttProblem::HostInvalid || (s.enabled && host == MqttProblem::HostMissing)) return host;
  if (s.port < 1 || s.port > 65535) return MqttProblem::PortOutOfRange;
  if (ValidateTopicPrefix(s.topicPrefix) != MqttProblem::None) return MqttProblem::PrefixInvalid;
  if (s.publishInterval < kMqttEveryMeasurement || s.publishInterval > kMqttLastIntervalIndex)
    return MqttProblem::IntervalInvalid;
  return MqttProblem::None;
}

MqttSettings ReadMqttSettings(const settings::IniFile& ini) {
  const MqttSettings d = DefaultMqttSettings();
  MqttSettings s;
  s.enabled = ini.ReadBool(kSectionMqtt, u"Enabled", d.enabled);
  s.host = ini.ReadString(kSectionMqtt, u"Host", d.host);
  if (ValidateHost(s.host) == MqttProblem::HostInvalid) s.host = d.host;
  s.port = ini.ReadInteger(kSectionMqtt, u"Port", d.port);
  if (s.port < 1 || s.port > 65535) s.port = d.port;
  s.useTls = ini.ReadBool(kSectionMqtt, u"UseTLS", d.useTls);
  s.user = ini.ReadString(kSectionMqtt, u"User", d.user);
  if (const std::optional<QString> raw = ini.RawValue(kSectionMqtt, u"Password"))
    s.password = settings::FromCp1252(settings::UnscramblePasswordBytes(settings::DecodeScrambledValue(*raw)));
  s.topicPrefix = ini.ReadString(kSectionMqtt, u"TopicPrefix", d.topicPrefix);
  if (ValidateTopicPrefix(s.topicPrefix) != MqttProblem::None) s.topicPrefix = d.topicPrefix;
  s.publishInterval = ini.ReadInteger(kSectionMqtt, u"PublishInterval", d.publishInterval);
  if (s.publishInterval < kMqttEveryMeasurement || s.publishInterval > kMqttLastIntervalIndex)
    s.publishInterval = d.publishInterval;
  s.discovery = ini.ReadBool(kSectionMqtt, u"Discovery", d.discovery);
  return s;
}

bool WriteMqttSettings(settings::IniFile& ini, const MqttSettings& s) {
  const QString scrambled =
      settings::EncodeScrambledValue(settings::ScramblePasswordBytes(settings::ToCp1252(s.password)));
  return ini.WriteBool(kSectionMqtt, u"Enabled", s.enabled) && ini.WriteString(kSectionMqtt, u"Host", s.host) &&
         ini.WriteInteger(kSectionMqtt, u"Port", s.port) && ini.WriteBool(kSectionMqtt, u"UseTLS", s.useTls) &&
         ini.WriteString(kSectionMqtt, u"User", s.user) && ini.WriteString(kSectionMqtt, u"Password", scrambled) &&
         ini.WriteString(kSectionMqtt, u"TopicPrefix", s.topicPrefix) &&
         ini.WriteInteger(kSectionMqtt, u"PublishInterval", s.publishInterval) &&
         ini.WriteBool(kSectionMqtt, u"Discovery", s.discovery);
}

}  // namespace kestrova::publish
