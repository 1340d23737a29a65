// The measurement clock in real time: the five real windows and their timer
// against a simulated sensor process, measuring at the 5-second interval
// with one reading, for a number of minutes, with the wall clock set off
// from the system clock by a phase. Reports the rows, time stamps that
// came twice, due 5-second marks without a row, and where in its second
// each tick began (as the station's clock reads it).
//
//   bench_station_clock [--phase-ms N] [--minutes M]
//
// Goal: 0 duplicates and 0 missed marks at every phase; ticks begin a few
// tens of milliseconds into their second.
//
// Run the phases side by side, e.g.
//   for p in 0 330 550; do build/bench/station_clock/bench_station_clock --phase-ms $p & done; wait
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "measurement/measurement_text.h"
#include "platform/clock/clock.h"
#include "platform/dialogs/dialogs.h"
#include "platform/hid/hid_platforms.h"
#include "sensor/hid_unit.h"
#include "station/app/program_windows.h"
#include "station/list/list_model.h"
#include "tests/support/sim_process.h"
#include "tests/support/station_home.h"
#include "tests/support/ticks.h"

using namespace kestrova;

namespace {

// Records the station clock's time whenever Timer1 fires, just before the
// tick reads that clock itself.
// Seconds of the day of a row's time text ("9.05.10" at the end of the cell).
int SecondOfDay(const QString& cell) {
  const QStringList parts = cell.split(' ', Qt::SkipEmptyParts).last().split('.');
  if (parts.size() != 3) return -1;
  return parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt();
}

int SecondOfDay(const QDateTime& t) { return t.time().msecsSinceStartOfDay() / 1000; }

}  // namespace

int main(int argc, char** argv) {
  int phaseMs = 0;
  double minutes = 10;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--phase-ms")) phaseMs = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--minutes")) minutes = std::atof(argv[i + 1]);
  }

  testing::TempDir home;
  const QString h = QString::fromStdString(home.Path());
  testing::UseStationHome(h);
  {
    QFile ini(h + "/.config/Kestrova/Kestrova.ini");
    if (!ini.open(QIODevice::WriteOnly)) return 1;
    ini.write("[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\nSmoothing=0\r\n[FTP]\r\nUploadInterval=-1\r\n");
  }
  testing::SimulatorProcess sim;
  if (!sim.Start((h + "/sim").toStdString())) {
    std::fprintf(stderr, "simulator: %s\n", sim.Error().c_str());
    return 1;
  }

  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  sensor::SetHidPlatform(&platform::SystemHidPlatform());
  platform::SetClock([phaseMs] { return QDateTime::currentDateTime().addMSecs(phaseMs); });
  platform::RecordingDialogs dialogs;
  platform::ScopedDialogs scoped(&dialogs);

  // When each tick began.
  std::vector<QDateTime> tickStarts;
  testing::WatchedTicks ticks([&](const std::function<void()>& tick) {
    tickStarts.push_back(platform::Now());
    tick();
  });
  station::StationSeams seams{{&platform::SystemHidPlatform(), {}}, {&dialogs, {}}};
  seams.ticks = &ticks;
  auto windows = std::make_unique<station::ProgramWindows>(seams);
  station::TForm1& form1 = windows->form1;
  station::Station& core = windows->station;
  form1.show();
  if (!QTest::qWaitFor([&] { return core.Started() && !core.SensorBusy(); }, 10000) || !core.SensorOpen()) {
    std::fprintf(stderr, "the sensor did not open\n");
    return 1;
  }
  const QDateTime begin = platform::Now();
  QTimer::singleShot(static_cast<int>(minutes * 60'000), &app, &QCoreApplication::quit);
  app.exec();
  const QDateTime end = platform::Now();

  std::map<int, int> stamps;  // second of the day -> rows
  const int rows = core.List().HoldsOnlyEmptyRow() ? 0 : core.List().rowCount();
  for (int r = 0; r < rows; ++r) ++stamps[SecondOfDay(core.List().Row(r)[station::kColumnDateTime])];
  int duplicates = 0;
  for (const auto& [second, n] : stamps) duplicates += n - 1;
  // Due marks from the first tick's second to the last tick's.
  int missed = 0, due = 0;
  const int first = tickStarts.empty() ? SecondOfDay(begin) : SecondOfDay(tickStarts.front());
  const int last = tickStarts.empty() ? SecondOfDay(end) : SecondOfDay(tickStarts.back());
  for (int s = first; s <= last; ++s) {
    if (s % 5 != 0) continue;
    ++due;
    missed += stamps.count(s) ? 0 : 1;
  }
  // The first tick was armed before the window came up and waits for the
  // start-up to finish; it is reported apart.
  const int firstTick = tickStarts.empty() ? -1 : tickStarts.front().time().msec();
  std::vector<int> offsets;
  for (std::size_t i = 1; i < tickStarts.size(); ++i) offsets.push_back(tickStarts[i].time().msec());
  if (qEnvironmentVariableIsSet("KESTROVA_BENCH_TICKS")) {
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      if (offsets[i] > 100) std::printf("tick %zu began %d ms into its second\n", i + 1, offsets[i]);
    }
  }
  std::sort(offsets.begin(), offsets.end());
  const int median = offsets.empty() ? -1 : offsets[offsets.size() / 2];
  const int p99 = offsets.empty() ? -1 : offsets[offsets.size() * 99 / 100];
  const int maximum = offsets.empty() ? -1 : offsets.back();
  const auto late = std::count_if(offsets.begin(), offsets.end(), [](int ms) { return ms > 100; });
  std::printf(
      "phase %4d ms, %.1f min: ticks %zu, rows %d of %d due marks, duplicates %d, missed %d, "
      "ticks after the first begin in their second: median %d ms, p99 %d ms, max %d ms, %ld over 100 ms; "
      "the first at %d ms\n",
      phaseMs, minutes, tickStarts.size(), rows, due, duplicates, missed, median, p99, maximum,
      static_cast<long>(late), firstTick);
  windows.reset();
  platform::SetClock({});
  return duplicates == 0 && missed == 0 ? 0 : 2;
}
