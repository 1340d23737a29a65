// The real program against the simulated sensor process: it measures every
// 5 seconds, a second start leaves at once, and on SIGTERM it closes its
// window the normal way and leaves the day's list, both graph pictures and
// its settings file behind.
#include <QImage>
#include <QList>
#include <QRegularExpression>

#include "tests/e2e/station_program.h"

namespace kestrova::testing {
namespace {

TEST_F(StationProgram, MeasuresThenSavesTheDayOnSigterm) {
  SimulatorProcess sensor;
  ASSERT_TRUE(
      sensor.Start((home_ + "/sim").toStdString(), "sensor",
                   {"--pressure", std::to_string(kTruePressure), "--temperature", std::to_string(kTrueTemperature)}))
      << sensor.Error();

  const QDate firstDay = QDate::currentDate();
  const auto started = std::chrono::steady_clock::now();
  Program station({kStationBinary}, Log("kestrova.log"));
  ASSERT_TRUE(station.Started());
  // The first tick on a 10-second mark has measured and drawn the pictures.
  const QString ticking = home_ + "/run/kestrova/Pressure.png";
  const auto limit = started + 60s;
  while (!QFile::exists(ticking) && station.Running() && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(station.Running()) << ReadAll(QString::fromStdString(Log("kestrova.log"))).toStdString();
  ASSERT_TRUE(QFile::exists(ticking)) << "no tick within a minute";
  const auto firstTick = std::chrono::steady_clock::now();

  {
    SCOPED_TRACE("a second start while the first runs");
    Program second({kStationBinary}, Log("second.log"));
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.WaitForEnd(30s), 0) << ReadAll(QString::fromStdString(Log("second.log"))).toStdString();
    EXPECT_TRUE(station.Running());
  }

  // Two more 5-second marks: a mark that no tick falls into is skipped, two
  // in a row are not.
  std::this_thread::sleep_until(firstTick + 11s);
  station.Signal(SIGTERM);
  ASSERT_EQ(station.WaitForEnd(60s), 0) << ReadAll(QString::fromStdString(Log("kestrova.log"))).toStdString();
  const QDate lastDay = QDate::currentDate();

  // The day is the one of the start, unless the run went through midnight.
  QString day = DayText(firstDay);
  if (!QFile::exists(DataFolder() + day + ".txt")) day = DayText(lastDay);
  const QString list = day + ".txt";
  EXPECT_EQ(QDir(DataFolder()).entryList(QDir::Files, QDir::Name),
            (QStringList{list, "P_" + day + ".png", "T_" + day + ".png"}));

  const QByteArray bytes = ReadAll(DataFolder() + list);
  ASSERT_TRUE(bytes.endsWith("\r\n")) << bytes.toStdString();
  EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n")) << "every line ends in CR LF";
  QList<QByteArray> lines = bytes.split('\n');
  lines.removeLast();  // after the last CR LF
  const auto ran = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
  EXPECT_GE(lines.size(), 2) << bytes.toStdString()
                             << ReadAll(QString::fromStdString(Log("kestrova.log"))).toStdString();
  EXPECT_LE(lines.size(), ran.count() / 5 + 1) << "one row per 5-second mark at most";
  static const QRegularExpression dateTime(R"(^\S.*  (\d{1,2})\.(\d{2})\.(\d{2})$)");
  for (int i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1) + ": " + lines[i].toStdString());
    ASSERT_TRUE(lines[i].endsWith('\r'));
    const QList<QByteArray> cells = lines[i].chopped(1).split('\t');
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[0], QByteArray::number(i + 1));
    const auto match = dateTime.match(QString::fromUtf8(cells[1]));
    ASSERT_TRUE(match.hasMatch());
    EXPECT_EQ(match.captured(3).toInt() % 5, 0) << "measured on the 5-second marks";
    EXPECT_TRUE(QRegularExpression(R"(^\d{3,4}\.\d$)").match(QString::fromUtf8(cells[2])).hasMatch());
    EXPECT_NEAR(cells[2].toDouble(), kTruePressure, 0.11);
    EXPECT_TRUE(QRegularExpression(R"(^-?\d+\.\d\d$)").match(QString::fromUtf8(cells[3])).hasMatch());
    EXPECT_NEAR(cells[3].toDouble(), kTrueTemperature, 0.06);
  }

  for (const QString& picture : {"P_" + day + ".png", "T_" + day + ".png"}) {
    SCOPED_TRACE(picture.toStdString());
    const QByteArray png = ReadAll(DataFolder() + picture);
    EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage image = QImage::fromData(png, "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(600, 300));
  }

  const QString settings = home_ + "/.config/Kestrova/Kestrova.ini";
  EXPECT_EQ(FileMode(settings), 0600);
  const QByteArray ini = ReadAll(settings);
  for (const char* expected :
       {"[General]\r\n", "MeasurementInterval=0\r\n", "Averaging=1\r\n", "[FTP]\r\n", "[Wunderground]\r\n"}) {
    EXPECT_TRUE(ini.contains(expected)) << expected << " in\n" << ini.toStdString();
  }
}

// The station as a systemd user service (kestrova --service) has no window
// and no desktop session; a start from a session (a terminal, a desktop)
// finds it, says that a service measures and where its files are, and ends.
TEST_F(StationProgram, AStartFromASessionHandsOverToTheService) {
  SimulatorProcess sensor;
  ASSERT_TRUE(sensor.Start((home_ + "/sim").toStdString())) << sensor.Error();
  for (const char* name : {"XDG_SESSION_ID", "DISPLAY", "WAYLAND_DISPLAY"}) env_.Unset(name);
  env_.Unset("QT_QPA_PLATFORM");  // no display at all: the service needs none
  Program service({kStationBinary, "--service"}, Log("service.log"));
  ASSERT_TRUE(service.Started());
  const auto limit = std::chrono::steady_clock::now() + 20s;
  // Measuring: it is up, its window shown, its journal written.
  while (QDir(home_ + "/.local/state/kestrova").entryList({"*.journal"}, QDir::Files).isEmpty() &&
         std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(50ms);
  }
  env_.Set("XDG_SESSION_ID", "7");
  env_.Set("DISPLAY", ":5");
  env_.Set("QT_QPA_PLATFORM", "offscreen");
  Program second({kStationBinary}, Log("second.log"));
  ASSERT_TRUE(second.Started());
  EXPECT_EQ(second.WaitForEnd(30s), 0) << ReadAll(QString::fromStdString(Log("second.log"))).toStdString();
  const QByteArray told = ReadAll(QString::fromStdString(Log("second.log")));
  EXPECT_TRUE(told.contains("measuring as a service") && told.contains(DataFolder().toUtf8())) << told.toStdString();
  // Another service start leaves the one that runs alone.
  Program third({kStationBinary, "--service"}, Log("third.log"));
  EXPECT_EQ(third.WaitForEnd(30s), 0);
  EXPECT_TRUE(service.Running());
  service.Signal(SIGTERM);
  EXPECT_EQ(service.WaitForEnd(60s), 0) << ReadAll(QString::fromStdString(Log("service.log"))).toStdString();
  const QString day = DayText(QDate::currentDate());
  EXPECT_TRUE(QFile::exists(DataFolder() + "P_" + day + ".png")) << "the service's day files";
}

// --help and --version answer without a display, and an unknown option says so.
TEST_F(StationProgram, HelpAndVersionNeedNoDisplay) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env_.Unset(name);
  const struct {
    const char* option;
    int status;
    const char* says;
  } cases[] = {{"--help", 0, "--service"},
               {"-h", 0, "Usage: kestrova"},
               {"--version", 0, "kestrova "},
               {"--colour", 2, "unknown option --colour"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    Program program({kStationBinary, c.option}, Log("help.log"));
    EXPECT_EQ(program.WaitForEnd(30s), c.status);
    EXPECT_TRUE(ReadAll(QString::fromStdString(Log("help.log"))).contains(c.says));
  }
}

// A settings file that cannot be written keeps the window's own close from
// going through; a signal from the session or a service manager still ends
// the station: the day's files are saved, the settings file stays as it
// was, stderr says why, and the exit status is not 0.
class SignalWithBlockedSettings : public StationProgram, public ::testing::WithParamInterface<int> {};

TEST_P(SignalWithBlockedSettings, SavesTheDayLeavesTheSettingsAndEndsWithStatus1) {
  const QString settings = home_ + "/.config/Kestrova/Kestrova.ini";
  const QByteArray before = ReadAll(settings);
  // Read-only: the writer refuses it, also for root.
  ASSERT_EQ(::chmod(QFile::encodeName(settings).constData(), 0400), 0);
  SimulatorProcess sensor;
  ASSERT_TRUE(sensor.Start((home_ + "/sim").toStdString())) << sensor.Error();

  const QDate firstDay = QDate::currentDate();
  const QString log = QString::fromStdString(Log("kestrova.log"));
  Program station({kStationBinary}, log.toStdString());
  ASSERT_TRUE(station.Started());
  const QString ticking = home_ + "/run/kestrova/Pressure.png";
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (!QFile::exists(ticking) && station.Running() && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(QFile::exists(ticking)) << "no tick within a minute\n" << ReadAll(log).toStdString();

  station.Signal(GetParam());
  EXPECT_EQ(station.WaitForEnd(30s), 1) << ReadAll(log).toStdString();
  QString day = DayText(firstDay);
  if (!QFile::exists(DataFolder() + day + ".txt")) day = DayText(QDate::currentDate());
  EXPECT_EQ(QDir(DataFolder()).entryList(QDir::Files, QDir::Name),
            (QStringList{day + ".txt", "P_" + day + ".png", "T_" + day + ".png"}));
  EXPECT_GE(ReadAll(DataFolder() + day + ".txt").count("\r\n"), 1);
  EXPECT_EQ(ReadAll(settings), before);
  EXPECT_EQ(FileMode(settings), 0400);
  EXPECT_EQ(QDir(home_ + "/.config/Kestrova").entryList(QDir::Files | QDir::Hidden), QStringList{"Kestrova.ini"});
  EXPECT_TRUE(
      ReadAll(log).contains("the settings were not saved: " + QFile::encodeName(settings) + " cannot be written\n"))
      << ReadAll(log).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Station, SignalWithBlockedSettings, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(info.param == SIGTERM ? "Sigterm" : "Sighup"); });

}  // namespace
}  // namespace kestrova::testing
