// The MQTT publishing settings: section "MQTT" of Kestrova.ini, after the
// station's own sections. Read and written by the same rules as the other
// keys (integers and booleans as there, the password scrambled like the FTP
// and Weather Underground ones). A missing key, or a value that is not a
// number, out of range or not usable (see ValidateMqttSettings), gives the
// default, so a hand-edited file can never make the station send to a host
// or topic it would refuse in the window.
#pragma once

#include <QString>
#include <QStringList>

#include "settings/ini_file.h"
#include "settings/settings_section.h"

namespace kestrova::publish {

inline constexpr char16_t kSectionMqtt[] = u"MQTT";

inline constexpr int kMqttDefaultPort = 1883;
// PublishInterval: every measurement, or an index into the Weather
// Underground intervals (0 "Never", 1 every 5 minutes ... 9 after 6 hours).
inline constexpr int kMqttEveryMeasurement = -1;
inline constexpr int kMqttLastIntervalIndex = 9;

struct MqttSettings {
  bool enabled = false;                         // "Enabled"
  QString host;                                 // "Host"
  int port = kMqttDefaultPort;                  // "Port", 1..65535
  bool useTls = false;                          // "UseTLS": system certificate store, host name checked
  QString user;                                 // "User"
  QString password;                             // "Password", stored scrambled
  QString topicPrefix;                          // "TopicPrefix", default kestrova/<host name>
  int publishInterval = kMqttEveryMeasurement;  // "PublishInterval", -1..9
  bool discovery = true;                        // "Discovery"

  friend bool operator==(const MqttSettings&, const MqttSettings&) = default;
};

// The keys in the order they are written.
const QStringList& MqttKeys();

// "kestrova/" followed by this machine's host name (characters that a topic
// level cannot carry replaced by "_").
QString DefaultMqttTopicPrefix();
MqttSettings DefaultMqttSettings();

// What is wrong with a value, one problem per field, for the window to show.
enum class MqttProblem {
  None,
  HostMissing,      // publishing on without a host
  HostInvalid,      // blanks, line breaks or other control characters, or too long
  PortOutOfRange,   // not 1..65535
  PrefixInvalid,    // empty, "+", "#", a leading "/", control characters or too long
  IntervalInvalid,  // not -1..9
};
MqttProblem ValidateHost(const QString& host);
MqttProblem ValidateTopicPrefix(const QString& prefix);
// The first problem of the whole set, in the order host, port, prefix,
// interval. A host is only required while publishing is on.
MqttProblem ValidateMqttSettings(const MqttSettings& settings);

// Reads section "MQTT"; see the top of this file for the fall-backs.
MqttSettings ReadMqttSettings(const settings::IniFile& ini);
// Writes every key of section "MQTT" into `ini` (in memory; call ini.Save()).
// A section that does not exist yet goes to the end of the file.
bool WriteMqttSettings(settings::IniFile& ini, const MqttSettings& settings);

// Section [MQTT] in the settings model.
inline const settings::SectionType<MqttSettings> kMqttSection{settings::SettingKey::MqttSection, kSectionMqtt,
                                                              DefaultMqttSettings, ReadMqttSettings, WriteMqttSettings};

}  // namespace kestrova::publish
