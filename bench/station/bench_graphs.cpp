// What one measurement and one FTP upload cost the graphs and instruments.
//
// A day at the 5-second interval is 17 280 points per graph; 1 000 and
// 100 000 points show how the costs grow. Goals: one new point on both
// graphs, repainted, within 5 ms; a graph picture written within 30 ms; an
// instrument picture within 10 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

#include "measurement/gap_rule.h"
#include "station/charts/graph_setup.h"
#include "station/charts/station_chart.h"
#include "station/core/day_files.h"
#include "station/core/graph_model.h"
#include "station/pictures/chart_trace.h"
#include "station/pictures/gauge_painter.h"
#include "station/pictures/instrument_picture.h"
#include "station/pictures/instrument_texts.h"
#include "station/pictures/thermometer_painter.h"

using namespace kestrova;

namespace {

const qint64 kStart = QDateTime(QDate(2013, 3, 6), QTime(0, 0)).toMSecsSinceEpoch();

double PressureAt(qint64 i) {
  const double hours = i * 5.0 / 3600.0;
  return 1013.0 + 2.2 * std::sin(hours / 24.0 * 6.283) + 0.6 * std::sin(hours * 1.7) + 0.05 * std::sin(i * 0.37);
}

double TemperatureAt(qint64 i) {
  const double hours = i * 5.0 / 3600.0;
  return 18.0 + 5.0 * std::sin((hours - 9) / 24.0 * 6.283) + 0.05 * std::sin(i * 0.11);
}

struct Graphs {
  station::DayRecord record;
  station::GraphModel pressure{record, station::Quantity::Pressure};
  station::GraphModel temperature{record, station::Quantity::Temperature};
  std::unique_ptr<station::charts::StationChart> pressureView{station::charts::MakePressureChart(pressure)};
  std::unique_ptr<station::charts::StationChart> temperatureView{station::charts::MakeTemperatureChart(temperature)};
  qint64 next = 0;

  explicit Graphs(qint64 points, bool show) {
    pressure.Prepare(QDate(2013, 3, 6), QStringLiteral("Date:"), 700, 1100);
    temperature.Prepare(QDate(2013, 3, 6), QStringLiteral("Date:"), -40, 80);
    std::vector<measurement::Measurement> day;
    for (; next < points; ++next) day.push_back(At(next));
    record.AddAll(day);
    pressure.ApplyAutomaticScale();
    temperature.ApplyAutomaticScale();
    if (show) {
      pressureView->show();
      temperatureView->show();
      QApplication::processEvents();
    }
  }

  static measurement::Measurement At(qint64 i) {
    return {QDateTime::fromMSecsSinceEpoch(kStart + i * 5000), PressureAt(i), TemperatureAt(i)};
  }
};

// One measurement's work on the graphs: a point on each (one measurement in
// the day record), automatic scale, value labels, and both graphs painted
// again.
void BM_AddPointAndRepaintBoth(benchmark::State& state) {
  Graphs g(state.range(0), true);
  for (auto _ : state) {
    g.record.Add(Graphs::At(g.next));
    ++g.next;
    g.pressure.ApplyAutomaticScale();
    g.temperature.ApplyAutomaticScale();
    station::charts::ShowPressureValue(*g.pressureView, PressureAt(g.next));
    station::charts::ShowTemperatureValue(*g.temperatureView, TemperatureAt(g.next));
    g.pressureView->repaint();
    g.temperatureView->repaint();
  }
  state.counters["points"] = static_cast<double>(g.next);
}
BENCHMARK(BM_AddPointAndRepaintBoth)->Arg(1000)->Arg(17280)->Arg(100000)->Unit(benchmark::kMillisecond);

// Only the repaint of one graph, for comparison.
void BM_RepaintOneGraph(benchmark::State& state) {
  Graphs g(state.range(0), true);
  for (auto _ : state) g.pressureView->repaint();
}
BENCHMARK(BM_RepaintOneGraph)->Arg(1000)->Arg(17280)->Arg(100000)->Unit(benchmark::kMillisecond);

// The picture of one graph written as a PNG into a folder.
void BM_SaveChartPng(benchmark::State& state) {
  Graphs g(state.range(0), false);
  station::pictures::GraphPainter painter(0);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("P_6-3-2013.png"));
  for (auto _ : state) {
    if (!station::pictures::WritePngAtomically(station::GraphPicture(g.pressure, painter), path))
      state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveChartPng)->Arg(1000)->Arg(17280)->Arg(100000)->Unit(benchmark::kMillisecond);

// The picture alone, drawn from the data without a window, without PNG
// encoding; by the station's kept painter.
void BM_RenderChartImage(benchmark::State& state) {
  Graphs g(state.range(0), false);
  station::pictures::GraphPainter painter(0);
  for (auto _ : state) benchmark::DoNotOptimize(station::GraphPicture(g.pressure, painter));
}
BENCHMARK(BM_RenderChartImage)->Arg(1000)->Arg(17280)->Arg(100000)->Unit(benchmark::kMillisecond);

// The reduction of the line to pixel columns.
void BM_BuildTrace(benchmark::State& state) {
  std::vector<double> t, v;
  for (qint64 i = 0; i < state.range(0); ++i) {
    t.push_back(static_cast<double>(kStart + i * 5000));
    v.push_back(PressureAt(i));
  }
  station::pictures::PlotMapping m;
  m.area = QRectF(30, 20, 560, 240);
  m.xMin = t.front();
  m.xMax = t.back();
  m.yMin = 1009;
  m.yMax = 1017;
  for (auto _ : state) benchmark::DoNotOptimize(station::pictures::BuildTrace(t, v, m, false));
}
BENCHMARK(BM_BuildTrace)->Arg(1000)->Arg(17280)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Where the line breaks, from the points' own spacing: paid at every paint
// of a graph, beside the trace above.
void BM_LineBreaks(benchmark::State& state) {
  std::vector<double> t;
  for (qint64 i = 0; i < state.range(0); ++i) t.push_back(static_cast<double>(kStart + i * 5000));
  for (auto _ : state) benchmark::DoNotOptimize(measurement::LineBreaks(t, 5000));
}
BENCHMARK(BM_LineBreaks)->Arg(1000)->Arg(17280)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The instrument pictures of the FTP upload at the largest slider size
// (argument: 0 barometer, 1 round thermometer, 2 vertical thermometer).
void BM_RenderInstrumentImage(benchmark::State& state) {
  namespace kp = station::pictures;
  kp::GaugeFace gauge = state.range(0) == 0 ? kp::PressureGaugeFace() : kp::TemperatureGaugeFace();
  gauge.value = state.range(0) == 0 ? 1013.3 : 21.5;
  gauge.caption = state.range(0) == 0 ? kp::PressureText(1013.3) : kp::TemperatureText(21.5);
  kp::ThermometerFace column;
  column.value = 21.5;
  column.liquid = kp::LiquidColorFor(21.5);
  for (auto _ : state) {
    benchmark::DoNotOptimize(state.range(0) == 2 ? kp::ThermometerImage(QSize(97, 290), column)
                                                 : kp::GaugeImage(QSize(291, 290), gauge));
  }
}
BENCHMARK(BM_RenderInstrumentImage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same written as PNG files.
void BM_SaveInstrumentPng(benchmark::State& state) {
  namespace kp = station::pictures;
  kp::GaugeFace gauge = kp::PressureGaugeFace();
  gauge.value = 1013.3;
  gauge.caption = kp::PressureText(1013.3);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Barometer.png"));
  for (auto _ : state) {
    if (!kp::WritePngAtomically(kp::GaugeImage(QSize(291, 290), gauge), path)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveInstrumentPng)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
