// The day journal's costs. Goals: one append under 0.1 ms without the sync
// (the sync's cost is the disk's, reported beside it); a full day at the
// 5-second interval (17 280 measurements) read back, and restored into the
// list and both graphs, within 300 ms.
//
// The journal is written under the current folder (run from the build
// folder, on the disk the station uses), not under /tmp, which may be memory.
#include "station/journal/day_journal.h"
#include "station/core/graph_model.h"
#include "station/journal/journal_reader.h"
#include "measurement/measurement_text.h"
#include "station/cycle/day_record.h"
#include "station/list/list_model.h"
#include "station/charts/station_chart.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cmath>

using namespace kestrova;
using namespace kestrova::station::journal;

namespace {

const QDate kDay(2013, 3, 6);
constexpr int kDayEntries = 17280;

JournalEntry EntryAt(int i) {
  const double hours = i * 5.0 / 3600.0;
  return {QDateTime(kDay, QTime(0, 0)).addSecs(i * 5), 1013.0 + 2.2 * std::sin(hours / 24.0 * 6.283) + 0.05 * std::sin(i * 0.37),
          18.0 + 5.0 * std::sin((hours - 9) / 24.0 * 6.283), EntryTrend::Up, EntryTrend::Right};
}

void Append(benchmark::State& state, bool sync) {
  QTemporaryDir dir(QDir::currentPath() + "/bench-journal-XXXXXX");
  DayJournal journal(dir.path() + "/kestrova", {}, sync);
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(journal.Append(kDay, EntryAt(i++ % kDayEntries)));
}
void BM_AppendWithoutSync(benchmark::State& state) { Append(state, false); }
void BM_AppendWithFdatasync(benchmark::State& state) { Append(state, true); }
BENCHMARK(BM_AppendWithoutSync)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendWithFdatasync)->Unit(benchmark::kMicrosecond)->Iterations(500);

struct FullDay {
  FullDay() : dir(QDir::currentPath() + "/bench-journal-XXXXXX") {
    DayJournal journal(dir.path(), {}, false);
    for (int i = 0; i < kDayEntries; ++i) journal.Append(kDay, EntryAt(i));
  }
  QString Path() const { return JournalPath(dir.path(), kDay); }
  QTemporaryDir dir;
};

void BM_ReadFullDay(benchmark::State& state) {
  FullDay day;
  for (auto _ : state) {
    const JournalContents contents = ReadJournal(day.Path(), {});
    if (contents.entries.size() != kDayEntries) state.SkipWithError("entries missing");
  }
}
BENCHMARK(BM_ReadFullDay)->Unit(benchmark::kMillisecond);

// What the start does with today's journal: read it, then every entry into
// the list and both graphs, the way the station restores it.
void BM_RestoreFullDayIntoListAndGraphs(benchmark::State& state) {
  FullDay day;
  station::DayRecord record;
  station::GraphModel pressureGraph(record, station::Quantity::Pressure);
  station::GraphModel temperatureGraph(record, station::Quantity::Temperature);
  std::unique_ptr<station::charts::StationChart> pressure(station::charts::MakePressureChart(pressureGraph));
  std::unique_ptr<station::charts::StationChart> temperature(station::charts::MakeTemperatureChart(temperatureGraph));
  station::MeasurementListModel list(record);
  for (auto _ : state) {
    record.Clear();
    pressureGraph.Prepare(kDay, "Date:", 700, 1100);
    temperatureGraph.Prepare(kDay, "Date:", -40, 80);
    const JournalContents contents = ReadJournal(day.Path(), {});
    record.AddAll(contents.entries);
    pressure->grab();  // the first paint of the restored day
    temperature->grab();
  }
  if (list.rowCount() != kDayEntries) state.SkipWithError("rows missing");
}
BENCHMARK(BM_RestoreFullDayIntoListAndGraphs)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
