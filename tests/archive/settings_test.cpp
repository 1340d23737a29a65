// The [Archive] section of the settings file: written after the station's
// own sections, the password never in the clear, read back the same, and a
// hand-edited value that cannot be used gives the default.
#include <gtest/gtest.h>

#include "archive/archive_settings.h"
#include "settings/ini_file.h"

namespace kestrova::archive {
namespace {

using settings::IniFile;

TEST(ArchiveSettingsFile, RoundTripWithTheOtherSectionsLeftAsTheyWere) {
  IniFile ini;
  ini.SetContent("[General]\r\nAveraging=3\r\n[MQTT]\r\nEnabled=0\r\n");
  const QByteArray before = ini.Content();

  ArchiveSettings s;
  s.backend = Backend::Postgresql;
  s.host = "db.example.org";
  s.port = 6543;
  s.database = "weather";
  s.user = "station";
  s.password = QString::fromUtf8("s\u00E9cret \"w=rd\"\r\n");
  s.tls = true;
  s.stationName = "Roof";
  ASSERT_TRUE(WriteArchiveSettings(ini, s));

  const QByteArray after = ini.Content();
  ASSERT_TRUE(after.startsWith(before));
  const QByteArray section = after.mid(before.size());
  EXPECT_TRUE(
      section.startsWith("[Archive]\r\nBackend=postgresql\r\nHost=db.example.org\r\nPort=6543\r\n"
                         "Database=weather\r\nUser=station\r\nPassword="))
      << section.constData();
  EXPECT_TRUE(section.endsWith("TLS=1\r\nStationName=Roof\r\n")) << section.constData();
  EXPECT_FALSE(after.contains("cret")) << "password stored in clear";

  IniFile reread;
  reread.SetContent(after);
  EXPECT_EQ(ReadArchiveSettings(reread), s);
  ASSERT_TRUE(WriteArchiveSettings(reread, s));
  EXPECT_EQ(reread.Content(), after);  // written over itself, nothing moves
}

TEST(ArchiveSettingsFile, MissingOrBadValuesGiveTheDefaults) {
  const ArchiveSettings d;
  EXPECT_EQ(d.backend, Backend::Sqlite);
  EXPECT_EQ(d.port, 5432);
  EXPECT_EQ(d.database, "kestrova");
  struct Case {
    const char* line;
    std::function<bool(const ArchiveSettings&)> check;
  } cases[] = {
      {"", [&](const ArchiveSettings& s) { return s == d; }},
      {"Backend=PostgreSQL", [](const ArchiveSettings& s) { return s.backend == Backend::Postgresql; }},
      {"Backend=mysql", [](const ArchiveSettings& s) { return s.backend == Backend::Sqlite; }},
      {"Port=0", [](const ArchiveSettings& s) { return s.port == 5432; }},
      {"Port=70000", [](const ArchiveSettings& s) { return s.port == 5432; }},
      {"Port=abc", [](const ArchiveSettings& s) { return s.port == 5432; }},
      {"Database=", [](const ArchiveSettings& s) { return s.database == "kestrova"; }},
      {"TLS=2", [](const ArchiveSettings& s) { return s.tls; }},
      {"StationName=' Garden '", [](const ArchiveSettings& s) { return s.stationName == " Garden "; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    IniFile ini;
    ini.SetContent(QByteArray("[General]\r\nAveraging=3\r\n[archive]\r\n") + c.line + "\r\n");
    EXPECT_TRUE(c.check(ReadArchiveSettings(ini)));
  }
}

}  // namespace
}  // namespace kestrova::archive
