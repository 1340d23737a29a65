// The station's record: which name the station's rows go under, taken once
// and kept in the state folder, whatever sensor measures.
#include "archive/station_record.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>

#include "archive/sqlite_store.h"
#include "archive/stored_row.h"
#include "settings/settings_model.h"

namespace kestrova::archive {
namespace {

QString HostName() {
  const QString host = QSysInfo::machineHostName().trimmed();
  return host.isEmpty() ? QStringLiteral("station") : host;
}

class StationRecordTest : public ::testing::Test {
 public:  // the cases arrange the files through it
  QString State() const { return dir_.filePath("state"); }
  QString Archive() const { return dir_.filePath("archive.sqlite"); }
  QString Ini() const { return dir_.filePath("Kestrova.ini"); }

  void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  void ArchiveRowsOf(const QStringList& stations) {
    auto store = OpenSqliteStore(Archive(), StoreRole::Writer);
    ASSERT_TRUE(store->Open());
    std::vector<StationRow> rows;
    for (const QString& station : stations) {
      measurement::Measurement m;
      m.time = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
      m.pressure = 1013;
      m.temperature = 20;
      rows.push_back({station, *ToStoredRow(m)});
    }
    ASSERT_TRUE(store->Write(rows));
  }
  // The name a start takes with the files as they are now.
  QString Started() {
    settings::SettingsModel settings;
    StationRecord record(settings, Archive(), State());
    settings.LoadFile(Ini());
    EXPECT_TRUE(record.Known());
    return record.Identity();
  }

  QTemporaryDir dir_;
};

TEST_F(StationRecordTest, TheFirstStartTakesANameAndKeepsIt) {
  struct Case {
    const char* name;
    std::function<void(StationRecordTest&)> arrange;
    QString expected;
  };
  const Case cases[] = {
      {"nothing yet: the host's name", [](StationRecordTest&) {}, HostName()},
      {"rows under a serial before: that serial",
       [](StationRecordTest& t) { t.WriteFile(t.State() + "/sensor-serial", "0C45-7405-1234\n"); }, "0C45-7405-1234"},
      {"a sensor without a serial before",
       [](StationRecordTest& t) { t.WriteFile(t.State() + "/sensor-serial", "\n"); }, "station"},
      {"a SQLite archive of one station brought along", [](StationRecordTest& t) { t.ArchiveRowsOf({"Garden"}); },
       "Garden"},
      {"a SQLite archive of two stations: neither",
       [](StationRecordTest& t) {
         t.ArchiveRowsOf({"Garden", "Roof"});
       },
       HostName()},
      {"a name kept: it, whatever else there is",
       [](StationRecordTest& t) {
         t.WriteFile(t.State() + "/station-name", "Attic\n");
         t.WriteFile(t.State() + "/sensor-serial", "0C45-7405-1234\n");
         t.ArchiveRowsOf({"Garden"});
       },
       "Attic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(State()).removeRecursively();
    QFile::remove(Archive());
    c.arrange(*this);
    EXPECT_EQ(Started(), c.expected);
    EXPECT_EQ(KeptStationName(State()), c.expected) << "kept for the next start";
    // The serial the station kept no longer counts once it has a name.
    WriteFile(State() + "/sensor-serial", "0C45-7405-9999\n");
    EXPECT_EQ(Started(), c.expected);
  }
}

TEST_F(StationRecordTest, AStationNameSetWinsAndAChangeIsTold) {
  WriteFile(State() + "/station-name", "Attic\n");
  WriteFile(Ini(), "[Archive]\r\nStationName= Roof \r\n");
  EXPECT_EQ(Started(), "Roof");
  EXPECT_EQ(KeptStationName(State()), "Attic") << "the name set is the settings', not kept";

  settings::SettingsModel settings;
  StationRecord record(settings, Archive(), State());
  QSignalSpy changed(&record, &StationRecord::changed);
  settings.LoadFile(Ini());
  ASSERT_EQ(changed.count(), 1);
  ArchiveSettings s = record.Settings();
  s.stationName.clear();
  settings.SetSection(kArchiveSection, s);
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(record.Identity(), "Attic");
  settings.SetSection(kArchiveSection, s);
  EXPECT_EQ(changed.count(), 2) << "nothing changed";
}

}  // namespace
}  // namespace kestrova::archive
