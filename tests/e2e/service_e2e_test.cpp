// The station as a service, seen from outside: the threads it runs are the
// ones docs/ARCHITECTURE.md lists, and after a restart without the sensor
// its web server and the command line's export read the same record.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "tests/e2e/station_program.h"

namespace kestrova::testing {
namespace {

// A port nothing listens on now.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// GET `path` from the loopback server; the body, empty when there is none.
QByteArray Get(int port, const QByteArray& path) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  QByteArray reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    (void)!::write(fd, request.constData(), request.size());
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) reply.append(buffer, n);
  }
  ::close(fd);
  const qsizetype body = reply.indexOf("\r\n\r\n");
  return body < 0 ? QByteArray() : reply.mid(body + 4);
}

// The names of a process's threads, as `top -H` shows them.
QStringList ThreadNames(pid_t pid) {
  QStringList names;
  const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
  for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    names << QString::fromUtf8(ReadAll(tasks + "/" + task + "/comm")).trimmed();
  return names;
}

// The names in the first column of ARCHITECTURE.md's threads table.
QSet<QString> DocumentedThreads() {
  const QString doc = QString::fromUtf8(ReadAll(QStringLiteral(KESTROVA_SOURCE_DIR "/docs/ARCHITECTURE.md")));
  const qsizetype start = doc.indexOf("## Threads");
  const qsizetype end = doc.indexOf("\n## ", start + 1);
  QSet<QString> names;
  static const QRegularExpression row(QStringLiteral(R"(^\| ([^|]+)\|)"), QRegularExpression::MultilineOption);
  static const QRegularExpression name(QStringLiteral("`([^`]+)`"));
  for (auto rows = row.globalMatch(doc.mid(start, end - start)); rows.hasNext();) {
    const QString cell = rows.next().captured(1);
    for (auto names_ = name.globalMatch(cell); names_.hasNext();) names.insert(names_.next().captured(1));
  }
  return names;
}

class StationService : public StationProgram {
 protected:
  void SetUp() override {
    StationProgram::SetUp();
    env_.Set("TZ", "Europe/Amsterdam");
    port_ = FreePort();
    QFile ini(home_ + "/.config/Kestrova/Kestrova.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(
        "[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\n[FTP]\r\nUploadInterval=0\r\n"
        "[Web]\r\nEnabled=1\r\nAddress=127.0.0.1\r\nPort=" +
        QByteArray::number(port_) + "\r\nExportFolder=" + QFile::encodeName(home_) + "/site\r\n");
  }
  QString StateFolder() const { return home_ + "/.local/state/kestrova"; }
  QString Journal() const { return StateFolder() + "/" + QDate::currentDate().toString(Qt::ISODate) + ".journal"; }
  // The rows of today's journal.
  int JournalRows() const {
    int rows = 0;
    for (const QByteArray& line : ReadAll(Journal()).split('\n'))
      if (!line.isEmpty() && line[0] >= '0' && line[0] <= '9') ++rows;
    return rows;
  }
  // GET `path` until its answer holds `needed` (the server is up and has
  // the archive's answer), for half a minute at most; the last answer.
  QByteArray GetOnceItHolds(const QByteArray& path, const QByteArray& needed) const {
    QByteArray body;
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (!body.contains(needed) && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(200ms);
      body = Get(port_, path);
    }
    return body;
  }
  int port_ = 0;
};

TEST_F(StationService, RunsTheThreadsTheArchitectureLists) {
  SimulatorProcess sensor;
  ASSERT_TRUE(sensor.Start((home_ + "/sim").toStdString(), "sensor", {})) << sensor.Error();
  Program station({kStationBinary, "--service"}, Log("service.log"));
  ASSERT_TRUE(station.Started());
  // Two measurements and an FTP due moment (its pictures are written), the
  // page exported, a client on the event stream.
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while ((JournalRows() < 2 || !QFile::exists(home_ + "/site/data/current.json")) && station.Running() &&
         std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(100ms);
  ASSERT_GE(JournalRows(), 2) << ReadAll(QString::fromStdString(Log("service.log"))).toStdString();
  EXPECT_FALSE(Get(port_, "/metrics").isEmpty());
  std::this_thread::sleep_for(11s);  // an FTP due moment

  const QStringList running = ThreadNames(station.Pid());
  const QSet<QString> documented = DocumentedThreads();
  ASSERT_FALSE(documented.isEmpty()) << "the table is read";
  for (const QString& name : running) {
    // libmicrohttpd's own threads are its business.
    if (name.startsWith("MHD-")) continue;
    EXPECT_TRUE(documented.contains(name)) << "a thread not in ARCHITECTURE.md: " << name.toStdString();
  }
  for (const char* expected : {"kestrova", "sensor", "archive-write", "archive-read", "web-feed", "web-export",
                               "web-heartbeat", "upload-pictures"})
    EXPECT_TRUE(running.contains(expected))
        << expected << " is not running; running: " << running.join(", ").toStdString();
  station.Signal(SIGTERM);
  EXPECT_EQ(station.WaitForEnd(60s), 0);
}

// The station measures with its web server on, stops, and starts again with
// no sensor: the web's row count and today's statistics are the export's.
TEST_F(StationService, AfterARestartWithoutTheSensorTheWebAndTheExportAgree) {
  {
    SimulatorProcess sensor;
    ASSERT_TRUE(sensor.Start((home_ + "/sim").toStdString(), "sensor", {"--serial", "SIM-WEB-1"})) << sensor.Error();
    Program station({kStationBinary, "--service"}, Log("measuring.log"));
    const auto limit = std::chrono::steady_clock::now() + 60s;
    while (JournalRows() < 4 && station.Running() && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(100ms);
    ASSERT_GE(JournalRows(), 4) << ReadAll(QString::fromStdString(Log("measuring.log"))).toStdString();
    station.Signal(SIGTERM);
    ASSERT_EQ(station.WaitForEnd(60s), 0);
  }
  const QString today = QDate::currentDate().toString(Qt::ISODate);
  Program exporter({kStationBinary, "--export", "--from", today.toStdString(), "--to", today.toStdString(), "-"},
                   Log("export.log"));
  ASSERT_EQ(exporter.WaitForEnd(60s), 0);
  const int exported = int(ReadAll(QString::fromStdString(Log("export.log"))).count('\n')) - 1;  // less the header
  ASSERT_GE(exported, 4);

  Program station({kStationBinary, "--service"}, Log("without-sensor.log"));
  const QByteArray metrics = GetOnceItHolds("/metrics", "kestrova_archive_rows ");
  const QRegularExpressionMatch rows =
      QRegularExpression(QStringLiteral(R"(\nkestrova_archive_rows (\d+))")).match(QString::fromUtf8(metrics));
  ASSERT_TRUE(rows.hasMatch()) << metrics.toStdString();
  EXPECT_EQ(rows.captured(1).toInt(), exported) << "the web counts the rows the export writes";

  const QDateTime from(QDate::currentDate(), QTime(0, 0));
  const QByteArray stats = Get(port_, "/api/stats?from=" + from.toUTC().toString(Qt::ISODate).toLatin1() +
                                          "&to=" + from.addDays(1).toUTC().toString(Qt::ISODate).toLatin1());
  EXPECT_TRUE(stats.contains("\"count\":" + QByteArray::number(exported))) << stats.toStdString();
  station.Signal(SIGTERM);
  EXPECT_EQ(station.WaitForEnd(60s), 0);
}

// Day lists imported on a fresh machine, before the station ever measured:
// they land under the name the station then keeps, so its web shows them.
TEST_F(StationService, AnImportBeforeTheFirstMeasurementIsTheStationsRecord) {
  const QString folder = home_ + "/old-files";
  QDir().mkpath(folder);
  {
    QFile file(folder + "/1-5-2024.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1\t1-5-2024  9.05.00\t1013.3\t21.50\r\n2\t1-5-2024  9.05.05\t1013.4\t21.50\r\n");
  }
  Program importer({kStationBinary, "--import", folder.toStdString()}, Log("import.log"));
  ASSERT_EQ(importer.WaitForEnd(60s), 0) << ReadAll(QString::fromStdString(Log("import.log"))).toStdString();
  const QString name = QString::fromUtf8(ReadAll(StateFolder() + "/station-name")).trimmed();
  ASSERT_FALSE(name.isEmpty()) << "the import took the station's name";
  EXPECT_TRUE(ReadAll(QString::fromStdString(Log("import.log"))).contains("Station: " + name.toUtf8()));

  Program station({kStationBinary, "--service"}, Log("service.log"));
  const QByteArray stats = GetOnceItHolds("/api/stats?from=2024-05-01T00:00:00Z&to=2024-05-02T00:00:00Z", "\"count\":");
  EXPECT_TRUE(stats.contains("\"count\":2")) << stats.toStdString();
  EXPECT_EQ(QString::fromUtf8(ReadAll(StateFolder() + "/station-name")).trimmed(), name);
  station.Signal(SIGTERM);
  EXPECT_EQ(station.WaitForEnd(60s), 0);
}

}  // namespace
}  // namespace kestrova::testing
