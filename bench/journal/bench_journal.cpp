// The day journal's costs. Goals: one append under 0.1 ms without the sync
// (the sync's cost is the disk's, reported beside it); a full day at the
// 5-second interval (17 280 measurements) read back, and restored into the
// list and both graphs, within 300 ms; a journal of 21 MB (far more than a
// day holds) read within a second; and reading in bounded memory: the peak
// grows by the rows read, never by the size of a file nor of a line in it
// ("peak_kB": the peak resident memory above where the reading started).
//
// The journal is written under the current folder (run from the build
// folder, on the disk the station uses), not under /tmp, which may be memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>

#include "formats/journal/journal_reader.h"
#include "measurement/measurement_text.h"
#include "station/charts/station_chart.h"
#include "station/core/graph_model.h"
#include "station/cycle/day_record.h"
#include "station/journal/day_journal.h"
#include "station/list/list_model.h"

using namespace kestrova;
using namespace kestrova::station::journal;
using namespace kestrova::formats;

namespace {

const QDate kDay(2013, 3, 6);
constexpr int kDayEntries = 17280;

JournalEntry EntryAt(int i) {
  const double hours = i * 5.0 / 3600.0;
  return {QDateTime(kDay, QTime(0, 0)).addSecs(i * 5),
          1013.0 + 2.2 * std::sin(hours / 24.0 * 6.283) + 0.05 * std::sin(i * 0.37),
          18.0 + 5.0 * std::sin((hours - 9) / 24.0 * 6.283), measurement::Trend::Up, measurement::Trend::Right};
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
  state.SetBytesProcessed(state.iterations() * QFileInfo(day.Path()).size());
}
BENCHMARK(BM_ReadFullDay)->Unit(benchmark::kMillisecond);

// The resident memory of this process ("VmRSS:"), or its peak since the last
// ResetPeak ("VmHWM:"), in kB.
long MemoryKb(const char* which) {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(which)) return line.mid(6).trimmed().split(' ').value(0).toLong();
  }
  return -1;
}
bool ResetPeak() {
  QFile clear("/proc/self/clear_refs");
  return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Reads `path` as the journal of kDay; counts the rows, the bytes and the
// peak memory of the first reading.
void ReadAndMeasure(benchmark::State& state, const QString& path) {
  const qint64 bytes = QFileInfo(path).size();
  size_t rows = 0;
  long peak = -1;
  for (auto _ : state) {
    state.PauseTiming();
    const bool reset = ResetPeak();
    const long before = MemoryKb("VmRSS:");
    state.ResumeTiming();
    const JournalContents contents = ReadJournal(path, kDay, {});
    rows = contents.entries.size();
    state.PauseTiming();
    // The first reading's: later ones reuse memory the first one left
    // resident.
    if (reset && peak < 0) peak = MemoryKb("VmHWM:") - before;
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peak_kB"] = static_cast<double>(peak);
  state.SetBytesProcessed(state.iterations() * bytes);
}

// 21 MB of intact rows, one every 0.3 s of the day: the journal of no real
// day, but every line is decoded and kept.
void BM_Read21MBJournal(benchmark::State& state) {
  QTemporaryDir dir(QDir::currentPath() + "/bench-journal-XXXXXX");
  const QString path = JournalPath(dir.path(), kDay);
  {
    QByteArray bytes = JournalHeaderLine();
    const QDateTime midnight(kDay, QTime(0, 0));
    for (int i = 0; bytes.size() < 21'000'000; ++i) {
      JournalEntry e = EntryAt(i % kDayEntries);
      e.time = midnight.addMSecs(i * 300LL);
      bytes += EncodeEntry(e);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) state.SkipWithError("cannot write");
  }
  ReadAndMeasure(state, path);
}
BENCHMARK(BM_Read21MBJournal)->Unit(benchmark::kMillisecond);

// A journal that is a link to /dev/zero: refused without being read.
void BM_ReadLinkToDevZero(benchmark::State& state) {
  QTemporaryDir dir(QDir::currentPath() + "/bench-journal-XXXXXX");
  const QString path = JournalPath(dir.path(), kDay);
  QFile::link("/dev/zero", path);
  ReadAndMeasure(state, path);
}
BENCHMARK(BM_ReadLinkToDevZero)->Unit(benchmark::kMicrosecond);

// 60 MB of zeros after one row (a sparse file; no line end): one line far
// longer than any entry, read a piece at a time and skipped.
void BM_ReadOneLineOf60MB(benchmark::State& state) {
  QTemporaryDir dir(QDir::currentPath() + "/bench-journal-XXXXXX");
  const QString path = JournalPath(dir.path(), kDay);
  {
    DayJournal journal(dir.path(), {}, false);
    journal.Append(kDay, EntryAt(0));
  }
  if (::truncate(QFile::encodeName(path).constData(), 60'000'000) != 0) state.SkipWithError("cannot grow the file");
  ReadAndMeasure(state, path);
}
BENCHMARK(BM_ReadOneLineOf60MB)->Unit(benchmark::kMillisecond);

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
