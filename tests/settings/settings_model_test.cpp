// The settings model: each change says its key; the sections other parts of
// the program keep (MQTT and the like) are written after the station's keys
// in one save, read back, and written only once the file had them or
// something in them was set.
#include "settings/settings_model.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "settings/ini_file.h"

namespace kestrova::settings {
namespace {

struct Broker {
  QString host = "localhost";
  int port = 1883;
  friend bool operator==(const Broker&, const Broker&) = default;
};

SectionType<Broker> BrokerSection(bool writable = true) {
  return {SettingKey::MqttSection, u"MQTT", [] { return Broker{}; },
          [](const IniFile& ini) {
            return Broker{ini.ReadString(u"MQTT", u"Host", "localhost"), ini.ReadInteger(u"MQTT", u"Port", 1883)};
          },
          [writable](IniFile& ini, const Broker& b) {
            return writable && ini.WriteString(u"MQTT", u"Host", b.host) && ini.WriteInteger(u"MQTT", u"Port", b.port);
          }};
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

TEST(SettingsModel, EachChangeSaysItsKeyOnce) {
  SettingsModel model;
  std::vector<SettingKey> keys;
  QObject::connect(&model, &SettingsModel::changedKey, [&](SettingKey key) { keys.push_back(key); });
  model.Set(&StationSettings::averaging, 7);
  model.Set(&StationSettings::averaging, 7);  // no change, no signal
  model.Set(&StationSettings::pressureGraphHeader, QStringLiteral("Druk"));
  model.SetSection(BrokerSection(), Broker{"broker.example", 1883});
  EXPECT_EQ(keys,
            (std::vector<SettingKey>{SettingKey::Averaging, SettingKey::PressureGraphHeader, SettingKey::MqttSection}));
}

TEST(SettingsModelSections, AnUntouchedSectionIsNotWrittenAndTheFileKeepsItsThreeSections) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Kestrova.ini");
  Write(path, "[General]\r\nAveraging=3\r\n");
  SettingsModel model;
  model.Section(BrokerSection());
  model.LoadFile(path);
  EXPECT_FALSE(model.SectionWritten(SettingKey::MqttSection));
  ASSERT_TRUE(model.SaveFile(path));
  const QByteArray bytes = ReadAll(path);
  EXPECT_FALSE(bytes.contains("[MQTT]")) << bytes.toStdString();
  EXPECT_TRUE(bytes.contains("[General]") && bytes.contains("[FTP]") && bytes.contains("[Wunderground]"));

  // Set to what it already is: still nothing to write.
  model.SetSection(BrokerSection(), Broker{});
  ASSERT_TRUE(model.SaveFile(path));
  EXPECT_FALSE(ReadAll(path).contains("[MQTT]"));
}

TEST(SettingsModelSections, WrittenOnceSetAfterTheStationsKeysAndReadBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Kestrova.ini");
  SettingsModel model;
  model.Set(&StationSettings::averaging, 7);
  model.SetSection(BrokerSection(), Broker{"broker.example", 8883});
  ASSERT_TRUE(model.SaveFile(path));
  const QByteArray bytes = ReadAll(path);
  EXPECT_TRUE(bytes.endsWith("[MQTT]\r\nHost=broker.example\r\nPort=8883\r\n")) << bytes.right(80).toStdString();

  SettingsModel reread;
  reread.Section(BrokerSection());
  std::vector<SettingKey> keys;
  QObject::connect(&reread, &SettingsModel::changedKey, [&](SettingKey key) { keys.push_back(key); });
  reread.LoadFile(path);
  EXPECT_EQ(reread.Section(BrokerSection()), (Broker{"broker.example", 8883}));
  EXPECT_EQ(reread.Values().averaging, 7);
  EXPECT_EQ(keys, std::vector<SettingKey>{SettingKey::MqttSection}) << "the section's users take it up";
  // A file that has the section keeps it, also untouched.
  EXPECT_TRUE(reread.SectionWritten(SettingKey::MqttSection));
}

TEST(SettingsModelSections, ASectionThatCannotBeWrittenFailsTheSaveAndKeepsTheFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Kestrova.ini");
  Write(path, "[General]\r\nAveraging=3\r\n");
  SettingsModel model;
  model.SetSection(BrokerSection(false), Broker{"x", 1});
  model.Set(&StationSettings::averaging, 9);
  EXPECT_FALSE(model.SaveFile(path));
  EXPECT_EQ(ReadAll(path), QByteArray("[General]\r\nAveraging=3\r\n"));
}

// A section first reached after the file was read has the file's values;
// a key reached with another type is refused, never read as the wrong type.
TEST(SettingsModelSections, ReachedLateFromTheFileAndOfOneTypeOnly) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Kestrova.ini");
  Write(path, "[General]\r\nAveraging=3\r\n[MQTT]\r\nHost=late.example\r\nPort=1884\r\n");
  SettingsModel model;
  model.LoadFile(path);
  EXPECT_EQ(model.Section(BrokerSection()), (Broker{"late.example", 1884}));
  EXPECT_TRUE(model.SectionWritten(SettingKey::MqttSection));
  const SectionType<int> wrong{SettingKey::MqttSection, u"MQTT", [] { return 0; }, [](const IniFile&) { return 0; },
                               [](IniFile&, const int&) { return true; }};
  EXPECT_THROW(model.Section(wrong), std::logic_error);
}

}  // namespace
}  // namespace kestrova::settings
