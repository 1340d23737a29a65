// The settings model writes the station's keys and the sections other parts
// of the program keep (MQTT) in one save, and hands those sections back on
// reading.
#include "settings/settings_model.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "settings/ini_file.h"

namespace kestrova::settings {
namespace {

TEST(SettingsModelSections, WrittenAfterTheStationsKeysAndReadBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Kestrova.ini");
  QString stored = "broker.example";
  SettingsModel model;
  model.AddSection({[&](const IniFile& ini) { stored = ini.ReadString(u"MQTT", u"Host", "missing"); },
                    [&](IniFile& ini) { return ini.WriteString(u"MQTT", u"Host", stored); }});
  model.Set(&StationSettings::averaging, 7);
  ASSERT_TRUE(model.SaveFile(path));

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.endsWith("[MQTT]\r\nHost=broker.example\r\n")) << bytes.right(80).toStdString();

  stored.clear();
  SettingsModel reread;
  reread.AddSection({[&](const IniFile& ini) { stored = ini.ReadString(u"MQTT", u"Host", "missing"); },
                     [&](IniFile&) { return true; }});
  reread.LoadFile(path);
  EXPECT_EQ(stored, "broker.example");
  EXPECT_EQ(reread.Values().averaging, 7);
}

TEST(SettingsModelSections, ASectionThatCannotBeWrittenFailsTheSaveAndKeepsTheFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Kestrova.ini");
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\r\nAveraging=3\r\n");
  }
  SettingsModel model;
  model.AddSection({[](const IniFile&) {}, [](IniFile&) { return false; }});
  model.Set(&StationSettings::averaging, 9);
  EXPECT_FALSE(model.SaveFile(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("[General]\r\nAveraging=3\r\n"));
}

}  // namespace
}  // namespace kestrova::settings
