// The MQTT messages and the [MQTT] settings, without a broker.
#include "publish/mqtt/mqtt_messages.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include "publish/mqtt/mqtt_settings.h"
#include "settings/password_scramble.h"
#include "settings/settings_table.h"

using namespace kestrova::publish;
using kestrova::settings::IniFile;

namespace {

// The time is 14:00:05 at a +2 h offset, which is 12:00:05 UTC, the value the state payload must
// carry. Up and Down become "rising" and "falling".
Measurement MeasurementOf(double pressure, double temperature) {
  Measurement m;
  m.time = QDateTime(QDate(2024, 5, 1), QTime(14, 0, 5), QTimeZone(3600 * 2));
  m.pressure = pressure;
  m.temperature = temperature;
  m.pressureTrend = Trend::Up;
  m.temperatureTrend = Trend::Down;
  return m;
}

}  // namespace

TEST(MqttMessages, MeasurementTopicsCarryTheListsNumbersAndUtcState) {
  // Each case gives the exact text expected on each topic. The third case checks rounding: 1013.15
  // becomes "1013.2" and -0.125 becomes "-0.13", half away from zero in both places.
  struct Case {
    const char* name;
    double pressure, temperature;
    const char* pressureText;
    const char* temperatureText;
  } cases[] = {
      {"list decimals kept", 1013.25, 21.5, "1013.3", "21.50"},
      {"negative temperature", 987.04, -3.5, "987.0", "-3.50"},
      {"half rounds away from zero", 1013.15, -0.125, "1013.2", "-0.13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QList<MqttMessage> messages =
        MqttMeasurementMessages("kestrova/box", MeasurementOf(c.pressure, c.temperature));
    // Exactly three messages, in this order: pressure, temperature, state.
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0], (MqttMessage{"kestrova/box/pressure", c.pressureText, true, 0}));
    EXPECT_EQ(messages[1], (MqttMessage{"kestrova/box/temperature", c.temperatureText, true, 0}));
    EXPECT_EQ(messages[2].topic, "kestrova/box/state");
    // The JSON numbers use the same text as the single-value topics, not a separately formatted
    // double, and the time is converted to UTC with a Z suffix.
    EXPECT_EQ(messages[2].payload, QByteArray("{\"pressure\":") + c.pressureText +
                                       ",\"temperature\":" + c.temperatureText +
                                       ",\"pressure_trend\":\"rising\",\"temperature_trend\":\"falling\","
                                       "\"time\":\"2024-05-01T12:00:05Z\"}");
    // The payload must also parse as valid JSON.
    EXPECT_FALSE(QJsonDocument::fromJson(messages[2].payload).isNull());
  }
}

TEST(MqttMessages, DiscoveryDescribesOneDeviceAndRemovesWithEmptyPayloads) {
  // Spaces and slashes in the serial become underscores after the "kestrova_" prefix.
  const QString id = MqttDeviceId("SN 12/34", "host");
  EXPECT_EQ(id, "kestrova_SN_12_34");
  // An empty serial falls back to the host name, and the hyphen in it is kept.
  EXPECT_EQ(MqttDeviceId("", "my-host"), "kestrova_my-host");

  // The last argument chooses between adding (false) and removing (true); the same topics are used
  // either way.
  const QList<MqttMessage> add = MqttDiscoveryMessages("kestrova/box", id, false);
  ASSERT_EQ(add.size(), 2);
  EXPECT_EQ(add[0].topic, "homeassistant/sensor/kestrova_SN_12_34/pressure/config");
  EXPECT_EQ(add[1].topic, "homeassistant/sensor/kestrova_SN_12_34/temperature/config");
  const QJsonObject pressure = QJsonDocument::fromJson(add[0].payload).object();
  const QJsonObject temperature = QJsonDocument::fromJson(add[1].payload).object();
  EXPECT_EQ(pressure["device_class"].toString(), "atmospheric_pressure");
  EXPECT_EQ(pressure["unit_of_measurement"].toString(), "hPa");
  EXPECT_EQ(temperature["device_class"].toString(), "temperature");
  // The unit is the degree sign followed by C, compared as UTF-8.
  EXPECT_EQ(temperature["unit_of_measurement"].toString(), QString::fromUtf8("\u00B0C"));
  for (const QJsonObject& o : {pressure, temperature}) {
    EXPECT_EQ(o["state_class"].toString(), "measurement");
    // Available while the program runs and its sensor delivers.
    const QJsonArray availability = o["availability"].toArray();
    ASSERT_EQ(availability.size(), 2);
    EXPECT_EQ(availability[0].toObject()["topic"].toString(), "kestrova/box/status");
    EXPECT_EQ(availability[1].toObject()["topic"].toString(), "kestrova/box/availability");
    for (const auto& a : availability) {
      EXPECT_EQ(a.toObject()["payload_available"].toString(), "online");
      EXPECT_EQ(a.toObject()["payload_not_available"].toString(), "offline");
    }
    // With "all", a hub marks the sensors available only when both the station status and the
    // sensor availability read online.
    EXPECT_EQ(o["availability_mode"].toString(), "all");
    EXPECT_FALSE(o.contains("availability_topic")) << "a hub takes one form or the other";
    EXPECT_EQ(o["device"].toObject()["identifiers"].toArray().first().toString(), id);
  }
  EXPECT_EQ(pressure["state_topic"].toString(), "kestrova/box/pressure");
  // Both sensors belong to one device but need different unique ids.
  EXPECT_NE(pressure["unique_id"], temperature["unique_id"]);

  const QList<MqttMessage> remove = MqttDiscoveryMessages("kestrova/box", id, true);
  ASSERT_EQ(remove.size(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(remove[i].topic, add[i].topic);
    // An empty payload sent retained makes the broker drop its retained copy, which removes the
    // entity.
    EXPECT_TRUE(remove[i].payload.isEmpty());
    EXPECT_TRUE(remove[i].retain);
  }
}

TEST(MqttMessages, PublishIntervalFollowsTheWeatherUndergroundSchedule) {
  // -1 publishes every measurement regardless of the time.
  EXPECT_TRUE(MqttPublishDue(-1, QTime(10, 3, 17)));
  EXPECT_FALSE(MqttPublishDue(0, QTime(10, 0, 0)));  // "Never"
  // Interval 1 is every five minutes, and only at second zero: 10:05:10 and 10:06:00 are both
  // skipped.
  EXPECT_TRUE(MqttPublishDue(1, QTime(10, 5, 0)));   // every 5 minutes
  EXPECT_FALSE(MqttPublishDue(1, QTime(10, 5, 10)));
  EXPECT_FALSE(MqttPublishDue(1, QTime(10, 6, 0)));
  EXPECT_TRUE(MqttPublishDue(5, QTime(11, 0, 0)));  // every hour
  // 10 is not a known interval, so nothing is due; validation and reading both reject it too.
  EXPECT_FALSE(MqttPublishDue(10, QTime(11, 0, 0)));
}

// ---- the [MQTT] section ------------------------------------------------------

TEST(MqttSettingsFile, RoundTripKeepsTheStationKeysByteForByte) {
  IniFile ini;
  kestrova::settings::StationSettings station = kestrova::settings::DefaultSettings();
  station.ftpPassword = "ftp secret";
  // The station keys are saved first; the MQTT section must not disturb them.
  kestrova::settings::SaveSettings(station, ini);
  const QByteArray before = ini.Content();

  MqttSettings mqtt = DefaultMqttSettings();
  mqtt.enabled = true;
  mqtt.host = "broker.local";
  mqtt.port = 8883;
  mqtt.useTls = true;
  mqtt.user = "station";
  // The password contains a non-ASCII letter, quotes, an equals sign and CR LF, any of which would
  // break a plain INI value.
  mqtt.password = QString::fromUtf8("p\u00E4ss \"w=rd\"\r\n");
  mqtt.topicPrefix = "home/weather";
  mqtt.publishInterval = 3;
  mqtt.discovery = false;
  ASSERT_TRUE(WriteMqttSettings(ini, mqtt));

  const QByteArray after = ini.Content();
  // The MQTT section is appended after the existing content, which stays byte for byte the same.
  ASSERT_TRUE(after.startsWith(before));
  const QByteArray section = after.mid(before.size());
  // Lines end in CR LF and booleans are written as 1 or 0.
  EXPECT_TRUE(
      section.startsWith("[MQTT]\r\nEnabled=1\r\nHost=broker.local\r\nPort=8883\r\nUseTLS=1\r\nUser=station\r\n"))
      << section.constData();
  EXPECT_FALSE(section.contains("secret")) << "password stored in clear";
  EXPECT_FALSE(after.contains("ss \"w=rd")) << "password stored in clear";
  EXPECT_TRUE(section.endsWith("TopicPrefix=home/weather\r\nPublishInterval=3\r\nDiscovery=0\r\n"));

  IniFile reread;
  reread.SetContent(after);
  EXPECT_EQ(ReadMqttSettings(reread), mqtt);
  // Reading the file back gives both the MQTT and the station settings unchanged.
  EXPECT_EQ(kestrova::settings::LoadSettings(reread), station);

  // Written again over itself, nothing moves.
  ASSERT_TRUE(WriteMqttSettings(reread, mqtt));
  kestrova::settings::SaveSettings(station, reread);
  // Writing the same values again leaves the file byte-identical.
  EXPECT_EQ(reread.Content(), after);
}

TEST(MqttSettingsFile, MissingOrBadValuesGiveTheDefaults) {
  const MqttSettings d = DefaultMqttSettings();
  EXPECT_TRUE(d.topicPrefix.startsWith("kestrova/"));
  EXPECT_EQ(d.port, 1883);
  EXPECT_FALSE(d.enabled);
  EXPECT_TRUE(d.discovery);
  EXPECT_EQ(d.publishInterval, -1);

  // Each case holds one line under the section and a check on what was read; any value that is
  // rejected falls back to its default.
  struct Case {
    const char* line;
    std::function<bool(const MqttSettings&)> check;
  } cases[] = {
      {"", [&](const MqttSettings& s) { return s == d; }},
      {"Port=0", [](const MqttSettings& s) { return s.port == 1883; }},
      {"Port=65536", [](const MqttSettings& s) { return s.port == 1883; }},
      {"Port=abc", [](const MqttSettings& s) { return s.port == 1883; }},
      {"Port=0x22B3", [](const MqttSettings& s) { return s.port == 8883; }},
      {"Enabled=yes", [](const MqttSettings& s) { return !s.enabled; }},
      {"Enabled=2", [](const MqttSettings& s) { return s.enabled; }},
      {"Discovery=", [](const MqttSettings& s) { return s.discovery; }},
      {"Host=two words", [](const MqttSettings& s) { return s.host.isEmpty(); }},
      {"Host=\" spaced \"", [](const MqttSettings& s) { return s.host.isEmpty(); }},
      {"Host='broker'", [](const MqttSettings& s) { return s.host == "broker"; }},
      {"TopicPrefix=/abs", [&](const MqttSettings& s) { return s.topicPrefix == d.topicPrefix; }},
      {"TopicPrefix=a/+/b", [&](const MqttSettings& s) { return s.topicPrefix == d.topicPrefix; }},
      {"TopicPrefix=a/#", [&](const MqttSettings& s) { return s.topicPrefix == d.topicPrefix; }},
      {"TopicPrefix=", [&](const MqttSettings& s) { return s.topicPrefix == d.topicPrefix; }},
      {"PublishInterval=10", [](const MqttSettings& s) { return s.publishInterval == -1; }},
      {"PublishInterval=-2", [](const MqttSettings& s) { return s.publishInterval == -1; }},
      {"PublishInterval=9", [](const MqttSettings& s) { return s.publishInterval == 9; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    IniFile ini;
    // The section is named "[mqtt]" in lower case, after another section, so section lookup must
    // ignore case.
    ini.SetContent(QByteArray("[General]\r\nAveraging=3\r\n[mqtt]\r\n") + c.line + "\r\n");
    EXPECT_TRUE(c.check(ReadMqttSettings(ini)));
  }
}

TEST(MqttSettingsValidation, RefusesWhatCannotBeSent) {
  struct Case {
    const char* name;
    std::function<void(MqttSettings&)> change;
    MqttProblem expected;
  } cases[] = {
      {"defaults, off, no host", [](MqttSettings&) {}, MqttProblem::None},
      {"on without host", [](MqttSettings& s) { s.enabled = true; }, MqttProblem::HostMissing},
      {"on with host",
       [](MqttSettings& s) {
         s.enabled = true;
         // A bare IPv6 literal is accepted as a host.
         s.host = "::1";
       },
       MqttProblem::None},
      {"host with blank", [](MqttSettings& s) { s.host = "my broker"; }, MqttProblem::HostInvalid},
      {"host with line break", [](MqttSettings& s) { s.host = "broker\nx"; }, MqttProblem::HostInvalid},
      {"host with tab", [](MqttSettings& s) { s.host = "broker\t"; }, MqttProblem::HostInvalid},
      {"port 0", [](MqttSettings& s) { s.port = 0; }, MqttProblem::PortOutOfRange},
      {"port 65536", [](MqttSettings& s) { s.port = 65536; }, MqttProblem::PortOutOfRange},
      {"port 65535", [](MqttSettings& s) { s.port = 65535; }, MqttProblem::None},
      {"prefix with +", [](MqttSettings& s) { s.topicPrefix = "a/+"; }, MqttProblem::PrefixInvalid},
      {"prefix with #", [](MqttSettings& s) { s.topicPrefix = "a#"; }, MqttProblem::PrefixInvalid},
      {"prefix with leading /", [](MqttSettings& s) { s.topicPrefix = "/a"; }, MqttProblem::PrefixInvalid},
      {"prefix empty", [](MqttSettings& s) { s.topicPrefix = ""; }, MqttProblem::PrefixInvalid},
      {"prefix with line break", [](MqttSettings& s) { s.topicPrefix = "a\r\nb"; }, MqttProblem::PrefixInvalid},
      {"prefix with inner blanks", [](MqttSettings& s) { s.topicPrefix = "my home/wx"; }, MqttProblem::None},
      {"interval 10", [](MqttSettings& s) { s.publishInterval = 10; }, MqttProblem::IntervalInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MqttSettings s = DefaultMqttSettings();
    c.change(s);
    // Each case starts from the defaults, so the host checks apply even while MQTT is switched
    // off.
    EXPECT_EQ(ValidateMqttSettings(s), c.expected);
  }
}
