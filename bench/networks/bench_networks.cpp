// The weather networks' cost to the station's core, which runs here with an
// in-process sensor and a clock the bench sets; the networks report to local
// servers the bench starts (HTTPS with a certificate it makes for WOW,
// PWSweather, Windy and OpenWeatherMap; APRS-IS over TCP for CWOP).
//
// tick: measuring ticks, the clock 5 minutes on each time so that every
//   network is due at every one (the worst case), in blocks of 10 that
//   alternate between every network on (servers that answer) and none, in
//   one sitting.
// tick-5s: the same with the clock 5 seconds on each time, as the station
//   measures at its shortest interval: each network reports at its own
//   interval (5 minutes), between ticks that only measure. A tick
//   is the tick until its measurement is shown, wall time and the main
//   thread's CPU time; 100 ms untimed between ticks, as a real tick comes a
//   second after the last. Goal: mean with every network on / none <= 1.02.
// silent: CWOP at a server that takes the connection and never answers, WOW
//   at an HTTPS server that never answers (real 10 s / 20 s time-outs), a
//   measuring tick every real second, the clock a minute on each time (both
//   networks due every 5 ticks). Measurements due and shown, the process's
//   resident memory and thread count at the start and each minute. Goal: none
//   lost, memory and threads flat.
//
// Usage: bench_networks [tick|tick-5s [ticks per side, default 100]] [silent [seconds, default 600]]
#include <time.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "publish/networks/cwop.h"
#include "publish/networks/openweathermap.h"
#include "publish/networks/pwsweather.h"
#include "publish/networks/windy.h"
#include "publish/networks/wow.h"
#include "sensor/hid_unit.h"
#include "station/core/station.h"
#include "tests/publish_networks/network_servers.h"
#include "tests/support/fake_hid.h"
#include "tests/support/sim_process.h"
#include "tests/support/ticks.h"
#include "tools/sim/sim_model.h"

using namespace kestrova;
using testing::AprsIsServer;
using testing::AprsMode;
using testing::HttpsMode;
using testing::LoopbackHttpsServer;
using testing::TestCertificate;

namespace {

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// "VmRSS" (kB) or "Threads" of this process.
long ProcStatus(const char* field) {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(QByteArray(field) + ':')) return line.mid(qstrlen(field) + 1).trimmed().split(' ')[0].toLong();
  return -1;
}

// The station's core in a folder of its own, its sensor answering at once.
class Core {
 public:
  Core(const QDateTime& start) : now_(start) {
    home_ = QString::fromStdString(dir_.Path());
    for (const char* sub : {"/config", "/data", "/journal", "/tmp"}) QDir().mkpath(home_ + sub);
    QFile ini(home_ + "/config/Kestrova.ini");
    if (ini.open(QIODevice::WriteOnly))
      ini.write(
          "[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\nSmoothing=0\r\n[FTP]\r\nUploadInterval=-1\r\n"
          "[Barometer]\r\nAltitude=100\r\n");
    ini.close();
    sim::ModelConfig config;
    config.values = {12.5, 1008.4};
    model_ = std::make_unique<sim::SensorModel>(config);
    testing::FakeDeviceSpec spec;
    spec.attributes = {sensor::kSensorVendorId, sensor::kSensorProductId, 0x0100};
    spec.serial = "SN-BENCH";
    spec.answer = [this](const sensor::Report& command) -> std::optional<sensor::Report> {
      return model_->Answer(command, 0.0);
    };
    hid_.Add("/dev/hidraw-bench-0", std::move(spec));
    station::CoreSeams seams;
    seams.hid.platform = &hid_;
    seams.clock = [this] { return now_; };
    seams.folders = {home_ + "/config/", home_ + "/data/", home_ + "/journal", home_ + "/tmp/"};
    seams.folders.archive = home_ + "/archive.sqlite";
    seams.watchUsb = false;
    seams.ticks = &ticks_;
    station_ = std::make_unique<station::Station>(settings_, std::move(seams));
    QObject::connect(station_.get(), &station::Station::measurementAdded, [this] { ++shown_; });
    station_->Start();
    Settle();
  }
  ~Core() {
    station_->Close();
    station_.reset();
  }
  void Settle() {
    if (!QTest::qWaitFor([this] { return !station_->SensorBusy(); }, 20000))
      std::fprintf(stderr, "the sensor did not answer\n");
    QCoreApplication::processEvents();
  }
  // One tick at `t`, until what it measured is shown.
  void Tick(const QDateTime& t) {
    now_ = t;
    ticks_.Fire();
    Settle();
  }
  settings::SettingsModel& Settings() { return settings_; }
  station::Station& Station() { return *station_; }
  int Shown() const { return shown_; }

 private:
  testing::TempDir dir_;
  QString home_;
  QDateTime now_;
  std::unique_ptr<sim::SensorModel> model_;
  testing::FakeHidPlatform hid_;
  settings::SettingsModel settings_;
  testing::ManualTicks ticks_;  // outlives the station
  std::unique_ptr<station::Station> station_;
  int shown_ = 0;
};

publish::NetworkAccount Account(const QString& server, const QString& id) {
  return publish::NetworkAccount{true, id, QStringLiteral("s3cret"), server, 5};
}

void SetCwop(settings::SettingsModel& s, bool on, int port) {
  publish::CwopSettings c;
  c.enabled = on;
  c.stationId = QStringLiteral("CW0101");
  c.latitude = 52.0907;
  c.longitude = 5.1214;
  c.servers = QStringLiteral("127.0.0.1:%1").arg(port);
  c.intervalMinutes = 5;
  s.SetSection(publish::kCwopSection, c);
}

void SetAll(settings::SettingsModel& s, bool on, const QString& https, int aprs) {
  SetCwop(s, on, aprs);
  for (const auto* type : {&publish::kWowSection, &publish::kPwsweatherSection, &publish::kWindySection}) {
    publish::NetworkAccount a = Account(https + "/update", QStringLiteral("ST1"));
    a.enabled = on;
    s.SetSection(*type, a);
  }
  publish::OpenWeatherMapSettings o;
  o.enabled = on;
  o.apiKey = QStringLiteral("k3y");
  o.stationId = QStringLiteral("5e1");
  o.server = https + "/data/3.0";
  s.SetSection(publish::kOpenWeatherMapSection, o);
}

int Tick(const TestCertificate& certificate, int perSide, int stepSeconds) {
  LoopbackHttpsServer https;
  AprsIsServer aprs;
  if (!https.Start(certificate, {{200, "success"}}) || !aprs.Start(AprsMode::Verified)) {
    std::fprintf(stderr, "servers did not start\n");
    return 1;
  }
  Core core(QDateTime(QDate(2013, 3, 6), QTime(0, 0)));
  core.Station().Networks().SetSeams({certificate.CertFile().toLocal8Bit()});
  int sent = 0;
  QObject::connect(&core.Station().Networks(), &publish::NetworkReports::reported,
                   [&sent](const QString&, const publish::NetworkOutcome& o) {
                     if (o.result == publish::NetworkOutcome::Result::Sent) ++sent;
                   });
  double wall[2] = {0, 0}, cpu[2] = {0, 0};
  int count[2] = {0, 0};
  QDateTime t(QDate(2013, 3, 6), QTime(0, 5));
  for (int block = 0; block < 2 * perSide / 10; ++block) {
    const int on = block % 2;
    SetAll(core.Settings(), on, https.Base(), aprs.Port());
    for (int i = 0; i < 10; ++i, t = t.addSecs(stepSeconds)) {
      QElapsedTimer timer;
      const double cpuBefore = ThreadCpuMs();
      timer.start();
      core.Tick(t);
      wall[on] += timer.nsecsElapsed() / 1e6;
      cpu[on] += ThreadCpuMs() - cpuBefore;
      ++count[on];
      QTest::qWait(100);
    }
  }
  if (!QTest::qWaitFor([&] { return !core.Station().Networks().Running(); }, 30000))
    std::fprintf(stderr, "a report still goes\n");
  std::printf("tick, %d measuring ticks per side %d s apart, alternating blocks of 10:\n", perSide, stepSeconds);
  std::printf("  networks off: wall %.3f ms, main thread CPU %.3f ms per tick\n", wall[0] / count[0],
              cpu[0] / count[0]);
  std::printf("  every network on: wall %.3f ms, main thread CPU %.3f ms per tick (%d reports sent)\n",
              wall[1] / count[1], cpu[1] / count[1], sent);
  std::printf("  on / off: wall %.3f, CPU %.3f (goal <= 1.02)\n", (wall[1] / count[1]) / (wall[0] / count[0]),
              (cpu[1] / count[1]) / (cpu[0] / count[0]));
  return 0;
}

int Silent(const TestCertificate& certificate, int seconds) {
  LoopbackHttpsServer https;
  AprsIsServer aprs;
  if (!https.Start(certificate, {{200, ""}}, HttpsMode::Silent) || !aprs.Start(AprsMode::Silent)) {
    std::fprintf(stderr, "servers did not start\n");
    return 1;
  }
  Core core(QDateTime(QDate(2013, 3, 6), QTime(6, 0)));
  core.Station().Networks().SetSeams({certificate.CertFile().toLocal8Bit()});
  SetCwop(core.Settings(), true, aprs.Port());
  core.Settings().SetSection(publish::kWowSection, Account(https.Base() + "/automaticreading", "917"));
  int noAnswer = 0, skipped = 0;
  QObject::connect(&core.Station().Networks(), &publish::NetworkReports::reported,
                   [&](const QString&, const publish::NetworkOutcome& o) {
                     if (o.result == publish::NetworkOutcome::Result::NoAnswer) ++noAnswer;
                   });
  QObject::connect(&core.Station().Networks(), &publish::NetworkReports::notSent,
                   [&](const QString&, publish::NetworkProblem) { ++skipped; });
  const int shownBefore = core.Shown();
  std::printf("silent CWOP and WOW, %d s, a measurement each second:\n", seconds);
  std::printf("  %4s %6s %6s %10s %8s\n", "s", "due", "shown", "RSS kB", "threads");
  QElapsedTimer clock;
  clock.start();
  QDateTime t(QDate(2013, 3, 6), QTime(6, 1));
  int due = 0;
  for (int s = 0; s < seconds; ++s, t = t.addSecs(60)) {
    core.Tick(t);
    ++due;
    if (s % 60 == 0 || s == seconds - 1)
      std::printf("  %4d %6d %6d %10ld %8ld\n", s, due, core.Shown() - shownBefore, ProcStatus("VmRSS"),
                  ProcStatus("Threads"));
    std::fflush(stdout);
    const qint64 wait = (s + 1) * 1000LL - clock.elapsed();
    if (wait > 0) QTest::qWait(static_cast<int>(wait));
  }
  std::printf("  due %d, shown %d, lost %d; reports without answer %d, measurements a network skipped %d\n", due,
              core.Shown() - shownBefore, due - (core.Shown() - shownBefore), noAnswer, skipped);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  qputenv("no_proxy", "*");
  TestCertificate certificate;
  if (!certificate.Make()) {
    std::fprintf(stderr, "openssl could not make a certificate\n");
    return 1;
  }
  int status = 0;
  bool any = false;
  for (int i = 1; i < argc; ++i) {
    const QByteArray what = argv[i];
    const bool number = i + 1 < argc && QByteArray(argv[i + 1]).toInt() > 0;
    if (what == "tick" || what == "tick-5s") {
      status |= Tick(certificate, number ? std::max(10, QByteArray(argv[++i]).toInt() / 10 * 10) : 100,
                     what == "tick" ? 300 : 5);
      any = true;
    } else if (what == "silent") {
      status |= Silent(certificate, number ? QByteArray(argv[++i]).toInt() : 600);
      any = true;
    }
  }
  if (!any) status = Tick(certificate, 100, 300) | Tick(certificate, 300, 5) | Silent(certificate, 600);
  return status;
}
