// The station's core feeding its archive (a real SQLite file in a private
// home): every journalled row reaches the archive once, also across restarts
// and kills; a journal goes only once its rows are archived; an archive that
// cannot be written stops nothing and says why; the rows wait for a name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTest>
#include <cstring>
#include <memory>

#include "archive/archive_reader.h"
#include "archive/sqlite_store.h"
#include "archive/station_record.h"
#include "formats/journal/journal_reader.h"
#include "sensor/hid_unit.h"
#include "settings/settings_model.h"
#include "station/core/station.h"
#include "station/journal/day_journal.h"
#include "tests/platform_services/env_guard.h"
#include "tests/support/fake_hid.h"
#include "tests/support/ticks.h"
#include "tests/support/sim_process.h"
#include "tools/sim/sim_model.h"

namespace kestrova::testing {
namespace {

constexpr char kSensorPath[] = "/dev/hidraw-archive-0";
constexpr char kSerial[] = "SN-ARCH";

QDateTime At(int day, int h, int m, int s) { return {QDate(2013, 3, day), QTime(h, m, s)}; }

measurement::Measurement Row(const QDateTime& time, double pressure, double temperature) {
  measurement::Measurement m;
  m.time = time;
  m.pressure = pressure;
  m.temperature = temperature;
  m.averagingCount = 1;
  return m;
}

// The values the journal keeps, to the bit (it does not keep the averaging
// count).
bool SameRow(const measurement::Measurement& a, const measurement::Measurement& b) {
  return a.time.toMSecsSinceEpoch() == b.time.toMSecsSinceEpoch() && a.time.offsetFromUtc() == b.time.offsetFromUtc() &&
         std::memcmp(&a.pressure, &b.pressure, 8) == 0 && std::memcmp(&a.temperature, &b.temperature, 8) == 0;
}

// Standard error into a file while it lives.
class CapturedStderr {
 public:
  explicit CapturedStderr(const QString& path) : path_(path) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "w");
    ::dup2(::fileno(file), 2);
    std::fclose(file);
  }
  ~CapturedStderr() { Release(); }
  QString Text() {
    Release();
    QFile file(path_);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

 private:
  void Release() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  QString path_;
  int saved_ = -1;
};

class ArchivedStation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(home_.Path().empty());
    env_.Unset("KESTROVA_SIM_DIR");
    for (const char* sub : {"/config", "/data", "/journal", "/tmp", "/share"}) QDir().mkpath(Home() + sub);
    SetTruth(1013.25, 20.0);
    WriteSettings({});
  }
  void TearDown() override { station_.reset(); }

  QString Home() const { return QString::fromStdString(home_.Path()); }
  QString DataFolder() const { return Home() + "/data/"; }
  QString JournalFolder() const { return Home() + "/journal"; }
  QString JournalOf(const QDate& day) const { return station::journal::JournalPath(JournalFolder(), day); }
  // The name the station took and keeps in its state folder.
  QString Name() const { return archive::KeptStationName(JournalFolder()); }

  // The quick settings, and `more` sections after them.
  void WriteSettings(const QByteArray& more) {
    QFile file(Home() + "/config/Kestrova.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\nSmoothing=0\r\n[FTP]\r\nUploadInterval=-1\r\n" +
               more);
  }

  void SetTruth(double hpa, double celsius) {
    sim::ModelConfig config;
    config.values = {celsius, hpa};
    model_ = std::make_unique<sim::SensorModel>(config);
  }

  void PlugInTheSensor() {
    FakeDeviceSpec spec;
    spec.attributes = {sensor::kSensorVendorId, sensor::kSensorProductId, 0x0100};
    spec.serial = kSerial;
    spec.answer = [this](const Report& command) -> std::optional<Report> { return model_->Answer(command, 0.0); };
    hid_.Add(kSensorPath, std::move(spec));
  }

  // Journals as an earlier run left them.
  void Journal(const std::vector<measurement::Measurement>& rows) {
    station::journal::DayJournal journal(JournalFolder());
    for (const auto& m : rows) ASSERT_TRUE(journal.Append(m.time.date(), m));
  }

  void Start() {
    station::CoreSeams seams;
    seams.hid.platform = &hid_;
    seams.clock = [this] { return now_; };
    seams.folders = {Home() + "/config/", DataFolder(), JournalFolder(), Home() + "/tmp/", archivePath_};
    seams.watchUsb = false;
    seams.ticks = &ticks_;
    station_ = std::make_unique<station::Station>(settings_, seams);
    QObject::connect(&Core(), &station::Station::measurementAdded, [this] { ++published_; });
    Core().Start();
    WaitForTheSensor();
  }
  void Restart() {
    station_.reset();
    Start();
  }

  void WaitForTheSensor() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Core().SensorBusy(); }, 20000));
    QCoreApplication::processEvents();
  }
  void TickAt(const QDateTime& t) {
    now_ = t;
    ticks_.Fire();
    WaitForTheSensor();
  }
  // Until the writer has written what it was handed and no journal check is
  // under way.
  bool WaitForTheArchive(int ms = 20000) {
    return QTest::qWaitFor([this] { return Core().Archive().Writer()->Pending() == 0 && !Core().Archive().Busy(); },
                           ms);
  }

  // The archive's rows of the station from `first` to `last`.
  std::vector<measurement::Measurement> Archived(const QString& station, const QDate& first, const QDate& last) {
    archive::ArchiveReader reader(archive::OpenSqliteStore(archivePath_, archive::StoreRole::Reader));
    return reader.Rows(station, archive::LocalDays(first, last)).value_or(std::vector<measurement::Measurement>{});
  }
  std::vector<measurement::Measurement> Journalled(const QDate& day) {
    return station::journal::ReadJournal(JournalOf(day), day, {}).entries;
  }

  station::Station& Core() { return *station_; }

  TempDir home_;
  EnvGuard env_;
  QDateTime now_ = At(6, 9, 0, 0);
  QString archivePath_ = QString::fromStdString(home_.Path()) + "/share/archive.sqlite";
  FakeHidPlatform hid_;
  std::unique_ptr<sim::SensorModel> model_;
  settings::SettingsModel settings_;
  ManualTicks ticks_;  // outlives the station
  std::unique_ptr<station::Station> station_;
  int published_ = 0;
};

// Each measurement goes to the archive exactly as the journal keeps it; a
// restart the same day restores the list from the journal, publishes nothing
// again and doubles nothing in the archive. The command line archives under
// the same name as the station.
TEST_F(ArchivedStation, EveryMeasurementIsArchivedOnceAsJournalled) {
  PlugInTheSensor();
  Start();
  const double pressures[] = {1001.53125, 1001.75, 1002.0};
  for (int i = 0; i < 3; ++i) {
    SetTruth(pressures[i], 12.25 + i);
    TickAt(At(6, 9, 5, 5 * i));
  }
  ASSERT_TRUE(WaitForTheArchive());
  // A new station: the host's name, kept, not the sensor's serial.
  const QString host = QSysInfo::machineHostName().isEmpty() ? "station" : QSysInfo::machineHostName();
  EXPECT_EQ(Core().ArchiveRecord().Identity(), host);
  EXPECT_EQ(Name(), host);
  const auto journalled = Journalled(QDate(2013, 3, 6));
  auto archived = Archived(Name(), QDate(2013, 3, 6), QDate(2013, 3, 6));
  ASSERT_EQ(journalled.size(), 3u);
  ASSERT_EQ(archived.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(SameRow(archived[i], journalled[i])) << i;
    EXPECT_EQ(archived[i].averagingCount, 1) << "a measurement of this run keeps its averaging count";
  }
  EXPECT_EQ(published_, 3);

  Restart();
  EXPECT_EQ(Core().Record().Count(), 3) << "the day comes back from its journal";
  ASSERT_TRUE(WaitForTheArchive());
  EXPECT_EQ(published_, 3) << "restored rows are not published again";
  EXPECT_EQ(Archived(Name(), QDate(2013, 3, 6), QDate(2013, 3, 6)).size(), 3u);
}

// At start-up the archive gets the rows of every journal that it lacks (a
// kill came between the journal and the archive), once; the journals of
// earlier days go once their rows are there, today's stays.
TEST_F(ArchivedStation, AStartAddsWhatTheArchiveLacksAndRetiresEarlierJournals) {
  const std::vector<measurement::Measurement> rows{
      Row(At(4, 10, 0, 0), 1010.5, 8.25), Row(At(4, 10, 0, 5), 1010.75, 8.5), Row(At(5, 23, 59, 55), 1009.0, 7.0),
      Row(At(6, 0, 0, 0), 1008.5, 6.75), Row(At(6, 8, 59, 55), 1008.0, 6.5)};
  Journal(rows);
  {
    // One row of the 5th was archived before the kill.
    auto store = archive::OpenSqliteStore(archivePath_, archive::StoreRole::Writer);
    ASSERT_TRUE(store->Open());
    const archive::StationRow done{kSerial, *archive::ToStoredRow(rows[2])};
    ASSERT_TRUE(store->Write({&done, 1}));
  }
  {
    // An earlier version remembered whose rows it archived.
    QFile serial(JournalFolder() + "/sensor-serial");
    ASSERT_TRUE(serial.open(QIODevice::WriteOnly));
    serial.write(QByteArray(kSerial) + '\n');
  }
  Start();  // no sensor: the station keeps the name its rows are under
  ASSERT_TRUE(WaitForTheArchive());

  const auto archived = Archived(kSerial, QDate(2013, 3, 4), QDate(2013, 3, 6));
  ASSERT_EQ(archived.size(), rows.size()) << "every row once";
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_TRUE(SameRow(archived[i], rows[i])) << i;
  for (const char* files : {"4-3-2013.txt", "5-3-2013.txt"}) EXPECT_TRUE(QFile::exists(DataFolder() + files)) << files;
  EXPECT_FALSE(QFile::exists(JournalOf(QDate(2013, 3, 4))));
  EXPECT_FALSE(QFile::exists(JournalOf(QDate(2013, 3, 5))));
  EXPECT_TRUE(QFile::exists(JournalOf(QDate(2013, 3, 6)))) << "today's journal stays";
  EXPECT_EQ(Core().Record().Count(), 2);
  EXPECT_EQ(published_, 0);
}

// An archive that cannot be made: measuring and the journal go on, the
// status and one line on stderr say why, the earlier day's journal stays
// (its files written). Once the archive can be made, the rows go in and the
// journal goes.
TEST_F(ArchivedStation, AnArchiveThatCannotBeWrittenStopsNothingAndKeepsTheJournal) {
  archivePath_ = Home() + "/blocked/archive.sqlite";
  QFile blocker(Home() + "/blocked");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  Journal({Row(At(5, 12, 0, 0), 1011.0, 9.0)});
  PlugInTheSensor();
  std::vector<archive::ArchiveStatus> statuses;
  CapturedStderr captured(Home() + "/stderr.txt");
  Start();
  QObject::connect(&Core(), &station::Station::archiveStatusChanged,
                   [&](const archive::ArchiveStatus& s) { statuses.push_back(s); });
  TickAt(At(6, 9, 5, 0));
  TickAt(At(6, 9, 5, 5));
  EXPECT_EQ(Core().Record().Count(), 2) << "measuring goes on";
  EXPECT_EQ(Journalled(QDate(2013, 3, 6)).size(), 2u) << "and so does the journal";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Core().Archive().Status().Ok(); }, 10000));
  EXPECT_EQ(Core().Archive().Status().problem, archive::ArchiveProblem::CannotOpen);
  EXPECT_TRUE(Core().Archive().StatusText().startsWith("The archive cannot be opened"))
      << Core().Archive().StatusText().toStdString();
  EXPECT_TRUE(QFile::exists(DataFolder() + "5-3-2013.txt"));
  QTest::qWait(1500);  // a retry or two of the writer
  EXPECT_TRUE(QFile::exists(JournalOf(QDate(2013, 3, 5)))) << "kept while its rows are not archived";

  ASSERT_TRUE(QFile::remove(Home() + "/blocked"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(JournalOf(QDate(2013, 3, 5))); }, 30000))
      << "retired once the writer could write";
  ASSERT_TRUE(WaitForTheArchive());
  EXPECT_TRUE(Core().Archive().Status().Ok());
  ASSERT_FALSE(statuses.empty()) << "the core signals the change";
  EXPECT_TRUE(statuses.back().Ok());
  EXPECT_EQ(Archived(Name(), QDate(2013, 3, 5), QDate(2013, 3, 6)).size(), 3u);
  const QString log = captured.Text();
  EXPECT_EQ(log.count("kestrova: the archive: The archive cannot be opened"), 1) << log.toStdString();
  EXPECT_EQ(log.count("kestrova: the archive: Archive up to date"), 1) << log.toStdString();
}

// "Clear List" and "Clear Graph" change what the day's views show; the
// archive keeps every row, and a restart adds none twice.
TEST_F(ArchivedStation, ClearListAndClearGraphLeaveTheArchiveAlone) {
  PlugInTheSensor();
  Start();
  for (int i = 0; i < 3; ++i) TickAt(At(6, 9, 5, 5 * i));
  Core().ClearList();
  Core().ClearGraphs();
  TickAt(At(6, 9, 5, 15));
  ASSERT_TRUE(WaitForTheArchive());
  EXPECT_EQ(Archived(Name(), QDate(2013, 3, 6), QDate(2013, 3, 6)).size(), 4u);
  Restart();
  ASSERT_TRUE(WaitForTheArchive());
  EXPECT_EQ(Core().List().rowCount(), 1) << "the cleared rows stay out of the list";
  EXPECT_EQ(Archived(Name(), QDate(2013, 3, 6), QDate(2013, 3, 6)).size(), 4u);
}

// A journal found before any sensor was ever seen goes into the archive at
// once, under the station's name (the one it took, or the one set).
TEST_F(ArchivedStation, RowsNeedNoSensorToBeArchived) {
  const std::vector<measurement::Measurement> rows{Row(At(5, 12, 0, 0), 1011.0, 9.0),
                                                   Row(At(5, 12, 0, 5), 1011.25, 9.0)};
  struct Case {
    const char* name;
    QByteArray settings;
    QString station;  // empty: the name taken
  };
  int run = 0;
  for (const Case& c :
       {Case{"no name set", "", ""}, Case{"a station name", "[Archive]\r\nStationName= Garden \r\n", "Garden"}}) {
    SCOPED_TRACE(c.name);
    station_.reset();
    hid_.order.clear();
    hid_.specs.clear();
    archivePath_ = Home() + QStringLiteral("/share/run%1.sqlite").arg(++run);
    QFile::remove(JournalFolder() + "/station-name");
    WriteSettings(c.settings);
    Journal(rows);
    Start();
    const QString station = c.station.isEmpty() ? Name() : c.station;
    EXPECT_FALSE(station.isEmpty());
    EXPECT_EQ(Core().ArchiveRecord().Identity(), station);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(JournalOf(QDate(2013, 3, 5))); }, 20000));
    EXPECT_EQ(Archived(station, QDate(2013, 3, 5), QDate(2013, 3, 5)).size(), 2u);
  }
}

// A broken sensor replaced by another: the rows of both go on under the
// station's one name.
TEST_F(ArchivedStation, AReplacedSensorContinuesTheStationsRecord) {
  PlugInTheSensor();
  Start();
  TickAt(At(6, 9, 5, 0));
  ASSERT_TRUE(WaitForTheArchive());
  const QString name = Core().ArchiveRecord().Identity();
  Core().UsbRemoval(sensor::kSensorVendorId, sensor::kSensorProductId);
  hid_.order.clear();
  hid_.specs.clear();
  FakeDeviceSpec spec;
  spec.attributes = {sensor::kSensorVendorId, sensor::kSensorProductId, 0x0100};
  spec.serial = "SN-NEW";
  spec.answer = [this](const Report& command) -> std::optional<Report> { return model_->Answer(command, 0.0); };
  hid_.Add(kSensorPath, std::move(spec));
  Core().UsbArrival(sensor::kSensorVendorId, sensor::kSensorProductId);
  WaitForTheSensor();
  ASSERT_EQ(Core().SensorSerialNumber(), "SN-NEW");
  TickAt(At(6, 9, 5, 5));
  ASSERT_TRUE(WaitForTheArchive());
  EXPECT_EQ(Core().ArchiveRecord().Identity(), name);
  EXPECT_EQ(Archived(name, QDate(2013, 3, 6), QDate(2013, 3, 6)).size(), 2u);
  EXPECT_TRUE(Archived("SN-NEW", QDate(2013, 3, 6), QDate(2013, 3, 6)).empty());
}

// A new station name in [Archive]: the archive is opened again and the rows
// from then on, with the day's journalled ones, go under the new name.
TEST_F(ArchivedStation, ChangingTheArchiveSettingsReopensIt) {
  PlugInTheSensor();
  Start();
  TickAt(At(6, 9, 5, 0));
  ASSERT_TRUE(WaitForTheArchive());
  archive::ArchiveSettings named;
  named.stationName = "Roof";
  settings_.SetSection(archive::kArchiveSection, named);
  EXPECT_EQ(Core().ArchiveRecord().Identity(), "Roof");
  TickAt(At(6, 9, 5, 5));
  ASSERT_TRUE(WaitForTheArchive());
  EXPECT_EQ(Archived("Roof", QDate(2013, 3, 6), QDate(2013, 3, 6)).size(), 2u);
  EXPECT_EQ(Archived(Name(), QDate(2013, 3, 6), QDate(2013, 3, 6)).size(), 1u);
}

}  // namespace
}  // namespace kestrova::testing
