// What the measurement cycle costs: one tick with a measurement of ten
// readings from the simulated sensor process, a day's record and list (17 280
// measurements at the 5-second interval) in memory and its time per added
// measurement, and saving that list in the three formats.
//
// Goals: the tick within 1.10 x the 170 ms that ten readings spend waiting
// for the sensor (counter x_floor); the day's list within 10 MB of memory
// (rss_growth_MB) with the last row appended no slower than the first
// (late_vs_early); each save within 150 ms.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

#include "measurement/measurement_text.h"
#include "platform/clock/clock.h"
#include "platform/dialogs/dialogs.h"
#include "platform/hid/hid_platforms.h"
#include "sensor/hid_unit.h"
#include "station/app/program_windows.h"
#include "station/charts/station_chart.h"
#include "station/cycle/day_record.h"
#include "station/list/list_files.h"
#include "station/list/list_model.h"
#include "station/sensor/station_sensor.h"
#include "tests/support/sim_process.h"
#include "tests/support/station_home.h"
#include "tests/support/ticks.h"

using namespace kestrova;

namespace {

constexpr int kDayRows = 17280;              // 24 h at 5 s
constexpr double kWaitFloorSeconds = 0.170;  // 10 readings x (2 + 15) ms

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Set up in main: a private home, the simulator's directory.
QString g_home;

long ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

// Bytes the program holds from malloc, the large mmapped blocks included.
std::size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

double PressureAt(int row) { return 1013.0 + 2.5 * std::sin(row / 2000.0) + 0.05 * (row % 7); }
double TemperatureAt(int row) { return 18.0 + 6.0 * std::sin(row / 3000.0) - 0.01 * (row % 11); }

station::Measurement MeasurementAt(int row) {
  return {QDateTime(QDate(2013, 3, 6), QTime(0, 0).addSecs(row * 5)), PressureAt(row), TemperatureAt(row)};
}

// The simulated sensor, made in main and started by the first benchmark that reads.
testing::SimulatorProcess* g_sim = nullptr;

testing::SimulatorProcess& Sensor() {
  if (!g_sim->Running()) {
    if (!g_sim->Start((g_home + "/sim").toStdString(), "sensor", {"--pressure", "1008.4", "--drift", "1.5"})) {
      std::fprintf(stderr, "simulator: %s\n", g_sim->Error().c_str());
    }
  }
  return *g_sim;
}

// --- the day's list -----------------------------------------------------------

// 17 280 measurements into an empty day record: memory growth of the
// process, and the time per measurement of the first and the last thousand.
// Arg 0: the record with the list model following it. Arg 1: the main
// window's record, its List page shown, with "Autoscroll" (the grid selects
// and scrolls to every new row); the graphs, labels and arrows follow the
// record as well. The window's events run after each measurement as they do
// between ticks (not timed).
void BM_ListDay(benchmark::State& state) {
  const bool inWindow = state.range(0) == 1;
  platform::RecordingDialogs dialogs;  // the no-sensor warning
  platform::ScopedDialogs scoped(&dialogs);
  std::unique_ptr<station::ProgramWindows> windows;
  if (inWindow) {
    windows = std::make_unique<station::ProgramWindows>(
        station::StationSeams{{&platform::SystemHidPlatform(), {}}, {&dialogs, {}}});
    windows->form1.show();
    windows->form1.findChild<QTabWidget*>("PageControl1")
        ->setCurrentWidget(windows->form1.findChild<QWidget*>("TabSheet2"));
    QTest::qWaitFor([&] { return windows->station.Started() && !windows->station.SensorBusy(); }, 10000);
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<station::DayRecord> ownRecord;
    std::unique_ptr<station::MeasurementListModel> ownList;
    station::DayRecord* record = nullptr;
    if (inWindow) {
      windows->station.Record().Clear();  // a new day: empty record, list and graphs
      windows->form1.EraseGraph1Click();
      record = &windows->station.Record();
    } else {
      ownRecord = std::make_unique<station::DayRecord>();
      ownList = std::make_unique<station::MeasurementListModel>(*ownRecord);
      record = ownRecord.get();
    }
    QApplication::processEvents();
    malloc_trim(0);  // what earlier runs freed must not hide the growth
    const long rssBefore = ResidentBytes();
    const std::size_t heapBefore = HeapInUse();
    state.ResumeTiming();

    Clock::duration early{}, late{};
    for (int row = 0; row < kDayRows; ++row) {
      const auto start = Clock::now();
      record->Add(MeasurementAt(row));
      const auto took = Clock::now() - start;
      if (row < 1000) early += took;
      if (row >= kDayRows - 1000) late += took;
      if (inWindow) {
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
      }
    }

    state.PauseTiming();
    state.counters["rss_growth_MB"] = (ResidentBytes() - rssBefore) / 1e6;
    state.counters["heap_growth_MB"] = (double(HeapInUse()) - double(heapBefore)) / 1e6;
    state.counters["us_per_row_first_1k"] = Seconds(early) / 1000 * 1e6;
    state.counters["us_per_row_last_1k"] = Seconds(late) / 1000 * 1e6;
    state.counters["late_vs_early"] = Seconds(late) / Seconds(early);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ListDay)->Arg(0)->Arg(1)->ArgName("window")->Unit(benchmark::kMillisecond)->Iterations(1);

// --- one tick ---------------------------------------------------------------

// StationSensor::ReadAveraged(10) through the simulator process, as the
// sensor worker does it.
void BM_ReadAveraged10(benchmark::State& state) {
  if (!Sensor().Running()) return state.SkipWithError("no simulator");
  station::StationSensor sensor(sensor::HidAccess{&platform::SystemHidPlatform(), {}});
  sensor.FindAndOpen();
  sensor.ReadSensorCoefficients();
  if (!sensor.IsOpen()) return state.SkipWithError("sensor not found");
  Clock::duration total{};
  for (auto _ : state) {
    const auto start = Clock::now();
    auto r = sensor.ReadAveraged(10);
    total += Clock::now() - start;
    if (!r) return state.SkipWithError("no reading");
    benchmark::DoNotOptimize(r);
  }
  state.counters["x_floor"] = Seconds(total) / state.iterations() / kWaitFloorSeconds;
}
BENCHMARK(BM_ReadAveraged10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// The station on the real windows, shown, at a due second with averaging 10:
// from the tick until the measurement is in the record and the window has
// shown it (reading, instruments, graphs, labels, arrows, list row). With arg
// 1 the record, and so the graphs and the list, already hold a whole day.
// Besides the whole tick: the longest stretch the window's thread was busy
// meanwhile. A 1 ms probe timer on that thread notes, between two of its
// firings, the thread's own processor time (its work, whatever the machine
// does besides) and the wall-clock gap (which also holds the machine's
// stalls); the sensor's waits run on the worker's thread.
void BM_Timer1TimerMeasurement(benchmark::State& state) {
  if (!Sensor().Running()) return state.SkipWithError("no simulator");
  QDir().mkpath(g_home + "/.config/Kestrova");
  {
    QFile ini(g_home + "/.config/Kestrova/Kestrova.ini");
    if (!ini.open(QIODevice::WriteOnly)) return state.SkipWithError("no settings file");
    ini.write(
        "[General]\r\nMeasurementInterval=0\r\nAveraging=10\r\nSmoothing=1\r\n"
        "[FTP]\r\nUploadInterval=-1\r\n");
  }
  platform::RecordingDialogs dialogs;
  QDateTime now(QDate(2013, 3, 6), QTime(12, 0, 0));
  station::StationSeams seams{{&platform::SystemHidPlatform(), {}}, {&dialogs, [&now] { return now; }}};
  seams.watchUsb = false;
  testing::ManualTicks ticks;
  seams.ticks = &ticks;
  auto windows = std::make_unique<station::ProgramWindows>(seams);
  station::Station& core = windows->station;
  station::TForm1& form1 = windows->form1;
  form1.show();
  QTest::qWaitFor([&] { return core.Started() && !core.SensorBusy(); }, 10000);
  if (!core.SensorOpen()) return state.SkipWithError("sensor not open");
  if (state.range(0) == 1) {
    std::vector<station::Measurement> day;
    for (int row = 0; row < kDayRows - 1; ++row) day.push_back(MeasurementAt(row));
    core.Record().AddAll(day);
  }
  QApplication::processEvents();

  // The probe: the longest gap between two of its firings, less its period,
  // and the most processor time the thread spent between two of them.
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  probe.setInterval(1);
  const auto threadCpu = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  };
  Clock::time_point lastFiring = Clock::now();
  auto lastCpu = threadCpu();
  Clock::duration longestGap{};
  std::chrono::nanoseconds longestCpu{};
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const auto t = Clock::now();
    const auto cpu = threadCpu();
    longestGap = std::max(longestGap, t - lastFiring);
    longestCpu = std::max(longestCpu, cpu - lastCpu);
    lastFiring = t;
    lastCpu = cpu;
  });

  Clock::duration total{}, longestBusy{};
  std::chrono::nanoseconds longestWork{};
  for (auto _ : state) {
    now = now.addSecs(5);
    const int rows = core.Record().Count();
    longestGap = {};
    longestCpu = {};
    probe.start();
    lastFiring = Clock::now();
    lastCpu = threadCpu();
    const auto start = Clock::now();
    ticks.Fire();
    const QDeadlineTimer deadline(10000);
    while (core.Record().Count() == rows && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (core.Record().Count() == rows) return state.SkipWithError("no measurement");
    QCoreApplication::processEvents();  // the window shows it
    total += Clock::now() - start;
    probe.stop();
    longestBusy = std::max(longestBusy, longestGap - std::chrono::milliseconds(1));
    longestWork = std::max(longestWork, longestCpu);
  }
  state.counters["x_floor"] = Seconds(total) / state.iterations() / kWaitFloorSeconds;
  state.counters["window_stall_max_ms"] = Seconds(longestBusy) * 1e3;
  state.counters["window_work_max_ms"] = std::chrono::duration<double, std::milli>(longestWork).count();
  state.counters["points"] = core.PressureGraph().Count();
  windows.reset();
}
BENCHMARK(BM_Timer1TimerMeasurement)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("full_day")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

// Saving a day's list in each format (0 text, 1 CSV, 2 spreadsheet).
void BM_SaveListDay(benchmark::State& state) {
  station::DayRecord record;
  station::MeasurementListModel list(record);
  for (int row = 0; row < kDayRows; ++row) record.Add(MeasurementAt(row));
  // The rows are formatted from the record when a save begins.
  const auto formatStart = Clock::now();
  const station::ListRows rows = list.Rows();
  state.counters["rows_ms"] = Seconds(Clock::now() - formatStart) * 1e3;
  const int format = static_cast<int>(state.range(0));
  const QString path = g_home + "/day" + station::ListExtension(format);
  for (auto _ : state) {
    if (!station::SaveListToFile(rows, path, format)) return state.SkipWithError("not written");
  }
  state.counters["bytes"] = QFileInfo(path).size();
}
BENCHMARK(BM_SaveListDay)->DenseRange(0, 2)->ArgName("format")->Unit(benchmark::kMillisecond)->UseRealTime();

// The tick with the barometer's choices all on (an altitude, the sea-level
// pressure with an outside temperature, high and low limits, other units:
// the reduction, the tendency over a full 3 hours, the forecast, the alarms'
// checks, the MQTT state and the main window's panel) against its defaults,
// in one sitting: the ticks alternate between the two, so both meet the
// same machine. Goal: on_vs_off under 1.02.
void BM_Timer1TimerBarometer(benchmark::State& state) {
  if (!Sensor().Running()) return state.SkipWithError("no simulator");
  QDir().mkpath(g_home + "/.config/Kestrova");
  {
    QFile ini(g_home + "/.config/Kestrova/Kestrova.ini");
    if (!ini.open(QIODevice::WriteOnly)) return state.SkipWithError("no settings file");
    ini.write("[General]\r\nMeasurementInterval=0\r\nAveraging=10\r\nSmoothing=1\r\n[FTP]\r\nUploadInterval=-1\r\n");
  }
  platform::RecordingDialogs dialogs;
  QDateTime now(QDate(2013, 3, 6), QTime(12, 0, 0));
  station::StationSeams seams{{&platform::SystemHidPlatform(), {}}, {&dialogs, [&now] { return now; }}};
  seams.watchUsb = false;
  testing::ManualTicks ticks;
  seams.ticks = &ticks;
  auto windows = std::make_unique<station::ProgramWindows>(seams);
  station::Station& core = windows->station;
  windows->form1.show();
  QTest::qWaitFor([&] { return core.Started() && !core.SensorBusy(); }, 10000);
  if (!core.SensorOpen()) return state.SkipWithError("sensor not open");
  // Three hours and more before: the tendency and the forecast are known.
  std::vector<station::Measurement> before;
  for (int row = 0; row < 2400; ++row) {
    station::Measurement m = MeasurementAt(row);
    m.time = now.addSecs(-5 * (2400 - row));
    before.push_back(m);
  }
  core.Barometer().Replay(before);
  station::BarometerSection on;
  on.altitudeM = 300;
  on.show = barometry::PressureKind::SeaLevel;
  on.outside.source = barometry::TemperatureSource::Fixed;
  on.outside.fixedC = 10;
  on.alarms.highLimitHpa = 1090;
  on.alarms.lowLimitHpa = 900;
  on.pressureUnit = barometry::PressureUnit::InHg;
  on.temperatureUnit = barometry::TemperatureUnit::Fahrenheit;
  const station::BarometerSection off;
  QApplication::processEvents();

  Clock::duration spent[2]{};
  for (auto _ : state) {
    for (int withBarometer : {0, 1}) {
      core.Barometer().SetSection(withBarometer ? on : off);
      QApplication::processEvents();
      now = now.addSecs(5);
      const int rows = core.Record().Count();
      const auto start = Clock::now();
      ticks.Fire();
      const QDeadlineTimer deadline(10000);
      while (core.Record().Count() == rows && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
      if (core.Record().Count() == rows) return state.SkipWithError("no measurement");
      QCoreApplication::processEvents();  // the window shows it
      spent[withBarometer] += Clock::now() - start;
    }
  }
  if (!core.Barometer().Latest() || !core.Barometer().Latest()->tendency.known)
    return state.SkipWithError("the tendency was not known");
  state.counters["off_ms"] = Seconds(spent[0]) / state.iterations() * 1e3;
  state.counters["on_ms"] = Seconds(spent[1]) / state.iterations() * 1e3;
  state.counters["on_vs_off"] = Seconds(spent[1]) / Seconds(spent[0]);
  windows.reset();
}
BENCHMARK(BM_Timer1TimerBarometer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// The barometer's own work on the window's thread for one measurement, with
// a day of 5-second measurements behind it and every choice on: the
// reading, the MQTT state and the words a view shows.
void BM_BarometerPerMeasurement(benchmark::State& state) {
  settings::SettingsModel settings;
  publish::MqttPublisher mqtt;
  QDateTime now(QDate(2013, 3, 6), QTime(0, 0, 0));
  station::BarometerLink link(settings, mqtt, [&now] { return now; });
  link.SetLog([](const QString&) {});
  link.SetNotifier([](const platform::Notification&) {});
  station::BarometerSection on;
  on.altitudeM = 300;
  on.show = barometry::PressureKind::SeaLevel;
  on.alarms.highLimitHpa = 1090;
  on.alarms.lowLimitHpa = 900;
  on.pressureUnit = barometry::PressureUnit::InHg;
  link.SetSection(on);
  int row = 0;
  for (; row < kDayRows; ++row) {
    station::Measurement m = MeasurementAt(row);
    m.time = now.addSecs(5 * row);
    link.Add(m);
  }
  for (auto _ : state) {
    station::Measurement m = MeasurementAt(row % kDayRows);
    m.time = now.addSecs(5 * row++);
    link.Add(m);
    benchmark::DoNotOptimize(link.MqttState());
    benchmark::DoNotOptimize(link.Summary(barometry::TextLanguage::English, "."));
  }
}
BENCHMARK(BM_BarometerPerMeasurement)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // A home of our own: the windows make their folders and the simulator
  // publishes itself there.
  testing::TempDir home;
  testing::SimulatorProcess sim;  // stopped before the home goes
  g_sim = &sim;
  g_home = QString::fromStdString(home.Path());
  testing::UseStationHome(g_home);

  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  sensor::SetHidPlatform(&platform::SystemHidPlatform());

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
