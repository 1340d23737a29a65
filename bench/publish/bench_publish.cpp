// The station at the 5-second interval with averaging 10, its five windows
// shown, for a few minutes of real time, twice: once with publishing off,
// once publishing to an FTP server that accepts and never answers (pictures
// due every 10 seconds, the real 15 s and 30 s time-outs) and to a Weather
// Underground server that never answers (due every 5 minutes; the clock is
// set so that one due moment falls into the run; the real 20 s time-out).
//
// Reported per run: measurements due and taken (goal: none lost that the
// run with publishing off does not lose too: a due second in which no tick
// falls is missed by design, and ticks come a little over a second apart), the
// window's longest event-loop stall, seen by a 5 ms timer (goal: under
// 50 ms), with two figures that tell the station's share from the machine's:
// the most CPU time the window's thread used between two timeouts of that
// timer (work that holds the loop up), and the longest a bare thread that
// sleeps 5 ms at a time overslept meanwhile (a loaded machine alone stalls a
// loop by that much); the mean tick time of the measuring ticks; and the ratio of that
// mean with publishing on to publishing off (goal: at most 1.05).
//
// Usage: bench_publish [seconds per run, default 120]
#include <sys/stat.h>
#include <time.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "platform/clock/clock.h"
#include "platform/dialogs/dialogs.h"
#include "platform/hid/hid_platforms.h"
#include "publish/ftp/curl_ftp_session.h"
#include "publish/wunderground/wunderground.h"
#include "sensor/hid_unit.h"
#include "station/app/program_windows.h"
#include "station/charts/station_chart.h"
#include "tests/publish_ftp/ftp_server.h"
#include "tests/publish_wu/loopback_http_server.h"
#include "tests/support/sim_process.h"
#include "tests/support/station_home.h"
#include "tests/support/ticks.h"

using namespace kestrova;

namespace {

struct Figures {
  int due = 0, taken = 0;
  double longestStallMs = 0, longestBusyMs = 0, machineOversleepMs = 0;
  double meanMeasuringTickMs = 0, longestTickMs = 0;
  int ftpRuns = 0, wuRuns = 0;
};

// Due measurement seconds (second mod 5 = 0) in [from, to).
int DueSeconds(const QDateTime& from, const QDateTime& to) {
  int due = 0;
  for (QDateTime t = from; t < to; t = t.addSecs(1))
    if (t.time().second() % 5 == 0) ++due;
  return due;
}

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// How late a thread that only sleeps 5 ms at a time wakes, at most, until `stop`.
void MeasureOversleep(const std::atomic<bool>& stop, double& longestMs) {
  while (!stop) {
    QElapsedTimer t;
    t.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    longestMs = std::max(longestMs, t.nsecsElapsed() / 1e6 - 5);
  }
}

Figures RunStation(int seconds, bool publishing, int ftpPort) {
  platform::RecordingDialogs dialogs;
  platform::ScopedDialogs scoped(&dialogs);
  // Wall-clock time, shifted so that the run starts 30 s before a 5-minute mark.
  const QDateTime realStart = QDateTime::currentDateTime();
  QDateTime shifted = realStart;
  const QTime t = realStart.time();
  const int intoFive = (t.minute() % 5) * 60 + t.second();
  shifted = shifted.addSecs(270 - intoFive);
  const qint64 offsetMs = realStart.msecsTo(shifted);
  platform::SetClock([offsetMs] { return QDateTime::currentDateTime().addMSecs(offsetMs); });

  // Every tick of the run timed, as the timer calls it.
  bool timing = false;
  double measuringTotalMs = 0;
  int measuringTicks = 0;
  QDateTime firstTick, lastTick;
  Figures f;
  station::Station* measuring = nullptr;  // the station, once made
  testing::WatchedTicks ticks([&](const std::function<void()>& tick) {
    if (!timing) return tick();
    lastTick = platform::Now();
    if (!firstTick.isValid()) firstTick = lastTick;
    const bool measuringTick = platform::Now().time().second() % 5 == 0;
    const bool wuWasRunning = measuring->Wunderground().Running();
    QElapsedTimer timer;
    timer.start();
    tick();
    const double ms = timer.nsecsElapsed() / 1e6;
    f.longestTickMs = std::max(f.longestTickMs, ms);
    if (measuringTick) {
      measuringTotalMs += ms;
      ++measuringTicks;
    }
    if (!wuWasRunning && measuring->Wunderground().Running()) ++f.wuRuns;
  });
  station::StationSeams seams{{&platform::SystemHidPlatform(), {}}, {&dialogs, {}}};
  seams.ticks = &ticks;
  auto windows = std::make_unique<station::ProgramWindows>(seams);
  measuring = &windows->station;
  station::TForm1& form1 = windows->form1;
  station::Station& core = windows->station;
  form1.show();
  QTest::qWaitFor([&] { return core.Started() && !core.SensorBusy(); }, 10000);
  if (!core.SensorOpen()) {
    std::fprintf(stderr, "sensor not open\n");
    return f;
  }
  ticks.Disarm();  // no tick before the servers are set
  form1.EraseList1Click();

  publish::TForm2& ftp = windows->form2;
  core.Ftp().SetSessionFactory([ftpPort] { return std::make_unique<publish::CurlFtpSession>(ftpPort); });
  // The windows' controls, by their object names, as a user fills them in.
  ftp.findChild<QLineEdit*>("EdtFtpHost")->setText("127.0.0.1");
  ftp.findChild<QLineEdit*>("edtFtpUser")->setText("station");
  ftp.findChild<QLineEdit*>("edtFtpPassword")->setText("secret");
  ftp.findChild<platform::widgets::RadioGroup*>("RadioGroup1")->setItemIndex(0);  // every 10 seconds
  for (const char* box : {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4"}) {
    ftp.findChild<QCheckBox*>(box)->setChecked(publishing);
  }
  publish::TfWunder& wu = windows->wunder;
  wu.findChild<QLineEdit*>("Edit1")->setText("KSTATION1");
  wu.findChild<QLineEdit*>("Edit2")->setText("secret");
  wu.findChild<QComboBox*>("ComboBox1")->setCurrentIndex(publishing ? 1 : 0);  // every 5 minutes, or never

  // The event loop's stalls, as a 5 ms timer sees them.
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  probe.setInterval(5);
  QElapsedTimer sinceLast;
  double cpuAtLast = 0;
  bool ftpWasRunning = false;  // the run starts once its pictures are written
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const double cpu = ThreadCpuMs();
    if (sinceLast.isValid()) {
      f.longestStallMs = std::max(f.longestStallMs, sinceLast.nsecsElapsed() / 1e6 - 5);
      f.longestBusyMs = std::max(f.longestBusyMs, cpu - cpuAtLast);
    }
    sinceLast.restart();
    cpuAtLast = cpu;
    if (!ftpWasRunning && core.Ftp().Running()) ++f.ftpRuns;
    ftpWasRunning = core.Ftp().Running();
  });
  std::atomic<bool> stopSleeper{false};

  const int pointsBefore = core.PressureGraph().Count();
  timing = true;
  ticks.Arm(0);
  probe.start();
  std::thread sleeper(MeasureOversleep, std::cref(stopSleeper), std::ref(f.machineOversleepMs));
  QTest::qWait(seconds * 1000);
  probe.stop();
  stopSleeper = true;
  sleeper.join();
  ticks.Disarm();
  // From the first tick's second to the last one's, both included.
  f.due = DueSeconds(firstTick.addMSecs(-firstTick.time().msec()), lastTick.addSecs(1));
  f.taken = core.PressureGraph().Count() - pointsBefore;
  f.meanMeasuringTickMs = measuringTicks ? measuringTotalMs / measuringTicks : 0;
  windows.reset();  // ends runs that still go
  platform::SetClock({});
  return f;
}

void Print(const char* name, const Figures& f) {
  std::printf(
      "%-16s due %3d  taken %3d  lost %3d  longest stall %7.1f ms  measuring tick mean %6.1f ms  "
      "longest tick %6.1f ms  FTP runs %d  WU reports %d\n"
      "%16s window thread busy at most %.1f ms between two timeouts; "
      "a bare sleeping thread woke up to %.1f ms late\n",
      name, f.due, f.taken, f.due - f.taken, f.longestStallMs, f.meanMeasuringTickMs, f.longestTickMs, f.ftpRuns,
      f.wuRuns, "", f.longestBusyMs, f.machineOversleepMs);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(10, atoi(argv[1])) : 120;
  testing::TempDir home;
  testing::SimulatorProcess sim;
  const QString h = QString::fromStdString(home.Path());
  testing::UseStationHome(h);
  qputenv("no_proxy", "*");
  {
    QFile ini(h + "/.config/Kestrova/Kestrova.ini");
    if (!ini.open(QIODevice::WriteOnly)) return 1;
    ini.write("[General]\r\nMeasurementInterval=0\r\nAveraging=10\r\nSmoothing=1\r\n");
  }

  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  sensor::SetHidPlatform(&platform::SystemHidPlatform());
  if (!sim.Start((h + "/sim").toStdString(), "sensor", {"--pressure", "1008.4", "--drift", "1.5"})) {
    std::fprintf(stderr, "simulator: %s\n", sim.Error().c_str());
    return 1;
  }
  kestrova::testing::FtpServer ftp({kestrova::testing::FtpServer::Mode::Mute});
  kestrova::testing::LoopbackHttpServer wu;
  if (ftp.Port() == 0 || !wu.Start(kestrova::testing::LoopbackHttpServer::Mode::Silent)) {
    std::fprintf(stderr, "servers did not start\n");
    return 1;
  }
  qputenv(publish::kWundergroundAddressVariable, wu.Address());

  std::printf("%d s per run, measuring every 5 s with averaging 10\n", seconds);
  const Figures off = RunStation(seconds, false, ftp.Port());
  Print("publishing off", off);
  const Figures on = RunStation(seconds, true, ftp.Port());
  Print("publishing on", on);
  std::printf("measuring tick, on / off: %.3f\n",
              off.meanMeasuringTickMs > 0 ? on.meanMeasuringTickMs / off.meanMeasuringTickMs : 0.0);
  return 0;
}
