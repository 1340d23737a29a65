// The History window opened as a user opens it, to its first paint: the
// window made, the archive's readers opened, the period's buckets read and
// both graphs painted; and apart, until the statistics table is filled too.
// On the archives that bench_archive keeps in its cache: 10 years of
// 1-minute rows (a year, and all ten years) and a year of 5-second rows (a
// week). Goals: the graphs under 100 ms each, "All" of the decade under
// 50 ms (median), the statistics table filled under 100 ms. Runs in
// Europe/Amsterdam time, as the archives were made.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "archive/sqlite_store.h"
#include "station/history/history_period.h"
#include "station/history/history_window.h"

namespace {

using kestrova::station::history::HistoryPeriod;
using kestrova::station::history::HistoryWindow;

const QString kStation = QStringLiteral("bench-station");

QString Cached(const char* name) { return QStringLiteral(KESTROVA_BENCH_CACHE "/") + QLatin1String(name); }

void OpenToFirstPaint(benchmark::State& state, const char* archive, HistoryPeriod period, const QDate& date) {
  const QString path = Cached(archive);
  if (!QFile::exists(path + ".done")) {
    state.SkipWithError("run bench_archive first: it makes the archives this one opens");
    return;
  }
  std::vector<double> ms, allMs, setUpMs, readMs;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    HistoryWindow window;
    window.resize(900, 700);
    window.SetArchive(
        [path](kestrova::archive::StoreRole role) { return kestrova::archive::OpenSqliteStore(path, role); }, kStation);
    window.show();
    setUpMs.push_back(timer.nsecsElapsed() / 1e6);
    window.ShowPeriod(period, date);
    QImage picture(window.size(), QImage::Format_ARGB32_Premultiplied);
    // The first paint: both graphs of the period drawn.
    while (window.GraphsLoading()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    readMs.push_back(timer.nsecsElapsed() / 1e6);
    window.render(&picture);
    benchmark::DoNotOptimize(picture.constBits());
    ms.push_back(timer.nsecsElapsed() / 1e6);
    // Then the statistics table.
    while (window.Loading()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    window.render(&picture);
    allMs.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  std::sort(allMs.begin(), allMs.end());
  if (!ms.empty()) {
    state.counters["graphs_median_ms"] = ms[ms.size() / 2];
    state.counters["graphs_max_ms"] = ms.back();
    state.counters["with_statistics_median_ms"] = allMs[allMs.size() / 2];
    // Where the first paint's time goes: the window made and shown, then the
    // graphs' buckets read (both medians, from the start).
    std::sort(setUpMs.begin(), setUpMs.end());
    std::sort(readMs.begin(), readMs.end());
    state.counters["shown_median_ms"] = setUpMs[setUpMs.size() / 2];
    state.counters["read_median_ms"] = readMs[readMs.size() / 2];
  }
}

void BM_History_YearOfADecadeOf1MinuteRows(benchmark::State& state) {
  OpenToFirstPaint(state, "decade-1min.sqlite", HistoryPeriod::Year, QDate(2020, 6, 15));
}
void BM_History_AllOfADecadeOf1MinuteRows(benchmark::State& state) {
  OpenToFirstPaint(state, "decade-1min.sqlite", HistoryPeriod::All, QDate(2020, 6, 15));
}
void BM_History_WeekOfAYearOf5SecondRows(benchmark::State& state) {
  OpenToFirstPaint(state, "year-5s.sqlite", HistoryPeriod::Week, QDate(2023, 10, 25));
}
BENCHMARK(BM_History_YearOfADecadeOf1MinuteRows)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_History_AllOfADecadeOf1MinuteRows)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_History_WeekOfAYearOf5SecondRows)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("TZ", "Europe/Amsterdam");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
