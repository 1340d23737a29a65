// The station's tick with its web side under load, and the web server's
// answers with the station running.
//
// The station core runs as the program runs it, on the in-process sensor
// (it answers at once, so a tick is the station's own work), with a day of
// 5-second measurements restored from the journal and a year of 5-minute
// history in its SQLite archive. Its tick (the second's handling, the
// measurement, the journal, the record and graphs, the feed of the web) is
// timed from the tick until measurementAdded has been handled: the wall
// time and the station thread's processor time.
//
// 1. In one sitting, rounds of ticks alternate between
//    - no load: the web server off, no export folder;
//    - paced load: the server on with 32 event-stream clients that read
//      every event, 200 keep-alive clients on /api/current each asking 20
//      times a second (wrk with paced.lua), the exported folder written after
//      each measurement (with the history's week, month and year);
//    - saturating load: the same with wrk asking as fast as it can.
//    Goal: the tick's cost under load within 1.02 of no load.
// 2. /api/current under 200 keep-alive clients (wrk, 10 s) while the station
//    measures every second (its tick rate; five times its fastest measuring
//    interval), with the streams and the export on: p50, p90, p99 (goal
//    under 5 ms) and requests per second.
//
// Runs as: bench_station_web [ticks-per-round] [rounds]
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "archive/archive_store.h"
#include "archive/sqlite_store.h"
#include "archive/stored_row.h"
#include "formats/journal/journal_entry.h"
#include "sensor/hid_unit.h"
#include "settings/settings_model.h"
#include "station/core/station.h"
#include "station/core/web_link.h"
#include "station/journal/day_journal.h"
#include "tests/support/fake_hid.h"
#include "tests/support/ticks.h"
#include "tools/sim/sim_model.h"
#include "web/station_feed.h"

using namespace kestrova;
using Clock = std::chrono::steady_clock;

namespace {

constexpr char kStation[] = "bench-station";
constexpr int kStreams = 32;
// The bench's day: 12:00 on a day of 5-second measurements since midnight.
const QDate kDay(2024, 6, 12);

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(q * v.size()))];
}
double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / v.size();
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "bench_station_web: %s\n", what);
  std::exit(1);
}

QString CacheFolder() {
  const QString folder = QStringLiteral(KESTROVA_BENCH_CACHE);
  QDir().mkpath(folder);
  return folder;
}

// A year of 5-minute rows before the bench's day, made once into the cache.
QString YearArchive() {
  const QString path = CacheFolder() + "/year-5min.sqlite";
  if (QFile::exists(path + ".done")) return path;
  std::fprintf(stderr, "making %s (once)...\n", qPrintable(path));
  QFile::remove(path);
  auto store = archive::OpenSqliteStore(path, archive::StoreRole::Writer);
  if (!store->Open()) Fail("cannot make the archive");
  std::vector<archive::StationRow> rows;
  for (QDateTime t = kDay.addYears(-1).startOfDay(); t < kDay.startOfDay(); t = t.addSecs(300)) {
    const double days = t.toSecsSinceEpoch() / 86400.0;
    measurement::Measurement m{t,
                               1013 + 12 * std::sin(days / 5.3) + 2 * std::sin(days * 6.283),
                               10 + 9 * std::sin((days - 110) / 58.1) + 5 * std::sin((days - 0.375) * 6.283),
                               measurement::Trend::Right,
                               measurement::Trend::Right,
                               4};
    rows.push_back({kStation, *archive::ToStoredRow(m)});
  }
  if (!store->Write(rows)) Fail("cannot fill the archive");
  store.reset();
  QFile(path + ".done").open(QIODevice::WriteOnly);
  return path;
}

// Clients of /events that read everything they are sent, on a thread of
// their own.
class EventStreams {
 public:
  EventStreams(int port, int count) {
    for (int i = 0; i < count; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(uint16_t(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        continue;
      }
      const char request[] = "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
      (void)!::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
      fds_.push_back(fd);
    }
    reader_ = std::thread([this] { Read(); });
  }
  ~EventStreams() {
    stop_ = true;
    reader_.join();
    for (int fd : fds_) ::close(fd);
  }
  long long Bytes() const { return bytes_; }
  int Open() const { return open_; }

 private:
  void Read() {
    std::vector<pollfd> polls;
    for (int fd : fds_) polls.push_back({fd, POLLIN, 0});
    char buffer[65536];
    while (!stop_) {
      if (::poll(polls.data(), polls.size(), 50) <= 0) continue;
      int open = 0;
      for (pollfd& p : polls) {
        if (p.fd < 0) continue;
        ++open;
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = ::recv(p.fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
          p.fd = -1;
          continue;
        }
        bytes_ += n;
      }
      open_ = open;
    }
  }

  std::vector<int> fds_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<long long> bytes_{0};
  std::atomic<int> open_{0};
};

QProcess* StartWrk(int port, bool paced, int seconds, int threads = 1) {
  auto* wrk = new QProcess;
  QStringList args{"-t" + QString::number(threads), "-c200", "-d" + QString::number(seconds) + "s", "--latency"};
  if (paced) args << "-s" << QStringLiteral(KESTROVA_BENCH_WEB_DIR "/paced.lua");
  args << QString("http://127.0.0.1:%1/api/current").arg(port);
  wrk->setProcessChannelMode(QProcess::MergedChannels);
  wrk->start("wrk", args);
  wrk->waitForStarted();
  return wrk;
}

class Bench {
 public:
  Bench() {
    home_ = dir_.path();
    for (const char* sub : {"/config", "/data", "/journal", "/tmp", "/share/kestrova", "/site"})
      QDir().mkpath(home_ + sub);
    qputenv("XDG_DATA_HOME", QFile::encodeName(home_ + "/share"));
    QFile::copy(YearArchive(), home_ + "/share/kestrova/archive.sqlite");
    QFile ini(home_ + "/config/Kestrova.ini");
    ini.open(QIODevice::WriteOnly);
    ini.write(QByteArray("[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\nSmoothing=0\r\n"
                         "[FTP]\r\nUploadInterval=-1\r\n[Archive]\r\nStationName=") +
              kStation + "\r\n");
    ini.close();
    // The morning so far, every 5 seconds, in the day's journal.
    QFile journal(station::journal::JournalPath(home_ + "/journal", kDay));
    journal.open(QIODevice::WriteOnly);
    journal.write(formats::JournalHeaderLine());
    for (QDateTime t = kDay.startOfDay(); t < now_; t = t.addSecs(5)) {
      const double s = t.time().msecsSinceStartOfDay() / 1000.0;
      journal.write(formats::EncodeEntry({t, 1010 + 3 * std::sin(s / 5000), 15 + 5 * std::sin(s / 9000),
                                          measurement::Trend::Right, measurement::Trend::Right, 1}));
    }
    journal.close();

    sim::ModelConfig config;
    config.values = {18.5, 1012.25};
    model_ = std::make_unique<sim::SensorModel>(config);
    testing::FakeDeviceSpec spec;
    spec.attributes = {sensor::kSensorVendorId, sensor::kSensorProductId, 0x0100};
    spec.serial = "SN-BENCH";
    spec.answer = [this](const sensor::Report& c) -> std::optional<sensor::Report> { return model_->Answer(c, 0.0); };
    hid_.Add("/dev/hidraw-bench", std::move(spec));

    station::CoreSeams seams;
    seams.hid.platform = &hid_;
    seams.clock = [this] { return now_; };
    seams.folders = {home_ + "/config/", home_ + "/data/", home_ + "/journal", home_ + "/tmp/"};
    seams.watchUsb = false;
    seams.ticks = &ticks_;
    station_ = std::make_unique<station::Station>(settings_, seams);
    station_->Start();
    if (!QTest::qWaitFor([this] { return !station_->SensorBusy(); }, 20000)) Fail("the sensor did not answer");
    QTest::qWait(100);
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    port_ = probe.serverPort();
  }

  ~Bench() { station_.reset(); }

  station::Station& Core() { return *station_; }
  int Port() const { return port_; }
  QString Site() const { return home_ + "/site"; }

  void Web(bool on) {
    web::WebSettings s = Core().Web().Settings();
    s.enabled = on;
    s.address = "127.0.0.1";
    s.port = port_;
    s.exportFolder = on ? Site() : QString();
    Core().Web().SetSettings(s);
    if (on) {
      // The first export of a new folder writes every file: not part of a tick.
      if (!QTest::qWaitFor(
              [this] { return Core().Web().Service().CurrentExportStatus().state == web::ExportState::Written; },
              30000))
        Fail("the folder was not exported");
    }
  }

  struct Tick {
    double wallMs, cpuMs;
  };

  // One tick at the next 5-second moment: a measurement.
  Tick TickOnce() {
    now_ = now_.addSecs(5);
    QEventLoop loop;
    const auto done =
        QObject::connect(&Core(), &station::Station::measurementAdded, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    const double cpu = ThreadCpuMs();
    const auto start = Clock::now();
    ticks_.Fire();
    loop.exec();
    const Tick t{Ms(Clock::now() - start), ThreadCpuMs() - cpu};
    QObject::disconnect(done);
    return t;
  }

 private:
  QTemporaryDir dir_;
  QString home_;
  QDateTime now_{kDay, QTime(12, 0, 0)};
  testing::FakeHidPlatform hid_;
  std::unique_ptr<sim::SensorModel> model_;
  settings::SettingsModel settings_;
  testing::ManualTicks ticks_;  // outlives the station
  std::unique_ptr<station::Station> station_;
  int port_ = 0;
};

struct Condition {
  const char* name;
  bool web;
  int wrk;  // 0 none, 1 paced, 2 as fast as it can
  std::vector<double> wall, cpu;
};

void TickUnderLoad(Bench& bench, int ticksPerRound, int rounds) {
  std::vector<Condition> conditions{{"no load (web off, no export)", false, 0, {}, {}},
                                    {"paced load (wrk 200 x 20/s, 32 streams, export)", true, 1, {}, {}},
                                    {"saturating load (wrk 200 flat out, 32 streams, export)", true, 2, {}, {}}};
  const int seconds = ticksPerRound / 10 + 10;
  long long streamed = 0;
  for (int round = 0; round < rounds; ++round) {
    for (Condition& c : conditions) {
      bench.Web(c.web);
      std::unique_ptr<EventStreams> streams;
      std::unique_ptr<QProcess> wrk;
      if (c.web) {
        streams = std::make_unique<EventStreams>(bench.Port(), kStreams);
        wrk.reset(StartWrk(bench.Port(), c.wrk == 1, seconds));
        QTest::qWait(500);
      }
      for (int i = 0; i < ticksPerRound + 5; ++i) {
        const Bench::Tick t = bench.TickOnce();
        if (i >= 5) {  // the first few warm up
          c.wall.push_back(t.wallMs);
          c.cpu.push_back(t.cpuMs);
        }
        QTest::qWait(50);  // the station's pace is a tick a second; the load goes on between
      }
      if (wrk) {
        wrk->terminate();
        wrk->waitForFinished(5000);
      }
      if (streams) streamed += streams->Bytes();
    }
  }
  const Condition& base = conditions[0];
  std::printf(
      "The tick with a measurement (%d rounds of %d ticks per condition, interleaved; a day of %d measurements "
      "so far, a year of 5-minute history in the archive):\n",
      rounds, ticksPerRound, bench.Core().Record().Count());
  for (const Condition& c : conditions) {
    std::printf(
        "  %-56s wall median %.3f ms (mean %.3f, p90 %.3f); station thread's processor time median %.3f ms "
        "(mean %.3f)\n",
        c.name, Median(c.wall), Mean(c.wall), Quantile(c.wall, 0.9), Median(c.cpu), Mean(c.cpu));
  }
  for (size_t i = 1; i < conditions.size(); ++i) {
    const Condition& c = conditions[i];
    std::printf("  ratio %s / no load: wall median %.3f, processor time median %.3f, mean %.3f (goal < 1.02)\n",
                i == 1 ? "paced" : "saturating", Median(c.wall) / Median(base.wall), Median(c.cpu) / Median(base.cpu),
                Mean(c.cpu) / Mean(base.cpu));
  }
  std::printf("  (the stream clients read %.1f MB of events)\n", streamed / 1e6);
}

void CurrentWithTheStationRunning(Bench& bench) {
  bench.Web(true);
  EventStreams streams(bench.Port(), kStreams);
  for (int paced : {0, 1}) {
    std::unique_ptr<QProcess> wrk(StartWrk(bench.Port(), paced == 1, 10, 2));
    std::vector<double> ticks;
    while (wrk->state() != QProcess::NotRunning) {
      ticks.push_back(bench.TickOnce().wallMs);
      QTest::qWait(int(1000 - ticks.back()));
    }
    const QString out = QString::fromUtf8(wrk->readAll());
    auto find = [&](const char* pattern) {
      const QRegularExpressionMatch m = QRegularExpression(pattern).match(out);
      return m.hasMatch() ? m.captured(1).toStdString() : std::string("?");
    };
    std::printf(
        "/api/current, %s, with the station measuring every second (%zu measurements, tick median %.2f ms), 32 "
        "event streams and the export on:\n  p50 %s, p90 %s, p99 %s (goal: p99 < 5 ms), %s requests/s%s\n",
        paced ? "200 keep-alive clients each asking 20 times a second (wrk -t2, 10 s)"
              : "200 keep-alive clients asking as fast as they can (wrk -t2, 10 s)",
        ticks.size(), Median(ticks), find(R"(50%\s+([\d.]+\w+))").c_str(), find(R"(90%\s+([\d.]+\w+))").c_str(),
        find(R"(99%\s+([\d.]+\w+))").c_str(), find(R"(Requests/sec:\s+([\d.]+))").c_str(),
        out.contains("Non-2xx") || out.contains("Socket errors") ? " (with errors: see wrk)" : "");
  }
  std::printf("  event streams still open: %d of %d, %.1f MB of events read\n", streams.Open(), kStreams,
              streams.Bytes() / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int ticks = argc > 1 ? std::atoi(argv[1]) : 100;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 4;
  Bench bench;
  TickUnderLoad(bench, ticks, rounds);
  CurrentWithTheStationRunning(bench);
  return 0;
}
