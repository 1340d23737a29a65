// The archive's command line as a user moving years of files runs it: the
// real program imports a folder of day files into the archive the station
// measures into, under the station's own name, twice (the second run adds
// nothing), and exports a range of it as CSV. The programs run in
// Europe/Amsterdam's time.
#include <QRegularExpression>
#include <QStringList>

#include "tests/e2e/station_program.h"

namespace kestrova::testing {
namespace {

constexpr char kSerial[] = "SIM-E2E-7";

class ArchiveCommandLine : public StationProgram {
 protected:
  void SetUp() override {
    StationProgram::SetUp();
    env_.Set("TZ", "Europe/Amsterdam");
  }

  // Runs the program to its end; its status, and what it wrote.
  int Run(const std::vector<std::string>& args, QString* output) {
    static int runs = 0;
    const std::string log = Log(("command-" + std::to_string(++runs) + ".log").c_str());
    std::vector<std::string> all{kStationBinary};
    all.insert(all.end(), args.begin(), args.end());
    Program program(all, log);
    const int status = program.WaitForEnd(120s);
    *output = QString::fromUtf8(ReadAll(QString::fromStdString(log)));
    return status;
  }
  QString StateFolder() const { return home_ + "/.local/state/kestrova"; }
};

TEST_F(ArchiveCommandLine, ImportsAFolderTwiceUnderTheStationsNameAndExportsARange) {
  // The station measures a little, as a service, on a sensor with a serial
  // number and no station name set: its rows are archived under the name it
  // took at its first start (kept in its state folder), not the serial.
  {
    SimulatorProcess sensor;
    ASSERT_TRUE(sensor.Start((home_ + "/sim").toStdString(), "sensor",
                             {"--pressure", std::to_string(kTruePressure), "--temperature",
                              std::to_string(kTrueTemperature), "--serial", kSerial}))
        << sensor.Error();
    Program station({kStationBinary, "--service"}, Log("service.log"));
    ASSERT_TRUE(station.Started());
    const auto limit = std::chrono::steady_clock::now() + 60s;
    const QString journal = StateFolder() + "/" + QDate::currentDate().toString(Qt::ISODate) + ".journal";
    while (!QFile::exists(journal) && station.Running() && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(QFile::exists(journal)) << "nothing archived within a minute\n"
                                        << ReadAll(QString::fromStdString(Log("service.log"))).toStdString();
    station.Signal(SIGTERM);
    ASSERT_EQ(station.WaitForEnd(60s), 0) << ReadAll(QString::fromStdString(Log("service.log"))).toStdString();
  }
  const QDate today = QDate::currentDate();

  // Day files of two earlier days, as the station wrote them: English and
  // Dutch decimal marks.
  const QString folder = home_ + "/old-files";
  QDir().mkpath(folder);
  const std::pair<const char*, QByteArray> files[] = {
      {"1-5-2024.txt",
       "1\t1-5-2024  9.05.00\t1013.3\t21.50\r\n2\t1-5-2024  9.05.05\t1013.4\t21.50\r\n"
       "3\t1-5-2024  9.05.10\t1013.4\t21.55\r\n"},
      {"2-5-2024.txt", "1\t2-5-2024  23.59.55\t1009,8\t19,25\r\n2\t2-5-2024  23.59.58\t1009,9\t19,00\r\n"},
  };
  for (const auto& [name, bytes] : files) {
    QFile file(folder + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  QString output;
  ASSERT_EQ(Run({"--import", folder.toStdString()}, &output), 0) << output.toStdString();
  const QString name = QString::fromUtf8(ReadAll(StateFolder() + "/station-name")).trimmed();
  ASSERT_FALSE(name.isEmpty());
  EXPECT_NE(name, kSerial);
  EXPECT_TRUE(output.contains(QStringLiteral("Station: ") + name)) << output.toStdString();
  EXPECT_TRUE(output.contains("Files read: 2\n")) << output.toStdString();
  EXPECT_TRUE(output.contains("Rows added: 5\n")) << output.toStdString();
  ASSERT_EQ(Run({"--import", folder.toStdString()}, &output), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("Rows added: 0\n")) << output.toStdString();
  EXPECT_TRUE(output.contains("Rows already in the archive: 5\n")) << output.toStdString();

  // The moved days and the station's own measurements, side by side.
  const QString csv = home_ + "/export.csv";
  ASSERT_EQ(
      Run({"--export", "--from", "2024-05-01", "--to", today.toString(Qt::ISODate).toStdString(), csv.toStdString()},
          &output),
      0)
      << output.toStdString();
  const QList<QByteArray> lines = ReadAll(csv).split('\n');
  ASSERT_GE(lines.size(), 3);
  EXPECT_TRUE(lines[0].startsWith("time (")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith("2024-05-01T09:05:00.000+02:00,")) << lines[1].toStdString();
  EXPECT_TRUE(lines[1].contains(",1013.30,21.50,")) << lines[1].toStdString();
  EXPECT_TRUE(lines[5].startsWith("2024-05-02T23:59:58.000+02:00,")) << lines[5].toStdString();
  EXPECT_TRUE(lines[5].contains(",1009.90,19.00,")) << lines[5].toStdString();
  ASSERT_GE(lines.size(), 8) << "the station's own rows follow";
  EXPECT_TRUE(lines[6].startsWith(today.toString(Qt::ISODate).toUtf8())) << lines[6].toStdString();
  EXPECT_TRUE(lines.back().isEmpty()) << "the file ends with a line end";

  // Buckets of a day's step over the moved days.
  ASSERT_EQ(Run({"--export", "--from", "2024-05-01", "--to", "2024-05-02", "--step", "86400", "-"}, &output), 0)
      << output.toStdString();
  EXPECT_EQ(output.count('\n'), 3) << output.toStdString();
}

}  // namespace
}  // namespace kestrova::testing
