// What one measurement and one FTP upload cost the graphs and instruments.
//
// A day at the 5-second interval is 17 280 points per graph; 1 000 and
// 100 000 points show how the costs grow. Goals: one new point on both
// graphs, repainted, within 5 ms; SaveChartPng within 30 ms per graph; an
// instrument picture within 10 ms.
#include "station/instruments/angular_gauge.h"
#include "station/charts/chart_picture.h"
#include "station/pictures/chart_trace.h"
#include "station/charts/graph_setup.h"
#include "station/pictures/instrument_picture.h"
#include "station/pictures/instrument_texts.h"
#include "station/charts/station_chart.h"
#include "station/instruments/thermometer_widget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

using namespace kestrova;

namespace {

const qint64 kStart = QDateTime(QDate(2013, 3, 6), QTime(0, 0)).toMSecsSinceEpoch();

double PressureAt(qint64 i) {
    const double hours = i * 5.0 / 3600.0;
    return 1013.0 + 2.2 * std::sin(hours / 24.0 * 6.283) + 0.6 * std::sin(hours * 1.7) +
           0.05 * std::sin(i * 0.37);
}

double TemperatureAt(qint64 i) {
    const double hours = i * 5.0 / 3600.0;
    return 18.0 + 5.0 * std::sin((hours - 9) / 24.0 * 6.283) + 0.05 * std::sin(i * 0.11);
}

struct Graphs {
    std::unique_ptr<station::charts::StationChart> pressure{station::charts::MakePressureChart()};
    std::unique_ptr<station::charts::StationChart> temperature{station::charts::MakeTemperatureChart()};
    qint64 next = 0;

    explicit Graphs(qint64 points, bool show) {
        station::charts::PrepareGraphs(*pressure, {QStringLiteral("Date:"), 700, 1100}, *temperature,
                              {QStringLiteral("Date:"), -40, 80}, QDate(2013, 3, 6));
        for (; next < points; ++next) add();
        station::charts::ApplyAutomaticScale(*pressure);
        station::charts::ApplyAutomaticScale(*temperature);
        if (show) {
            pressure->show();
            temperature->show();
            QApplication::processEvents();
        }
    }

    void add() {
        pressure->addPoint(kStart + next * 5000, PressureAt(next), Qt::red);
        temperature->addPoint(kStart + next * 5000, TemperatureAt(next), Qt::red);
    }
};

// One measurement's work on the graphs: a point on each, automatic scale,
// value labels, and both graphs painted again.
void BM_AddPointAndRepaintBoth(benchmark::State& state) {
    Graphs g(state.range(0), true);
    for (auto _ : state) {
        g.add();
        ++g.next;
        station::charts::ApplyAutomaticScale(*g.pressure);
        station::charts::ApplyAutomaticScale(*g.temperature);
        station::charts::ShowPressureValue(*g.pressure, PressureAt(g.next));
        station::charts::ShowTemperatureValue(*g.temperature, TemperatureAt(g.next));
        g.pressure->viewport()->repaint();
        g.temperature->viewport()->repaint();
    }
    state.counters["points"] = static_cast<double>(g.next);
}
BENCHMARK(BM_AddPointAndRepaintBoth)->Arg(1000)->Arg(17280)->Arg(100000)->Unit(benchmark::kMillisecond);

// Only the repaint of one graph, for comparison.
void BM_RepaintOneGraph(benchmark::State& state) {
    Graphs g(state.range(0), true);
    for (auto _ : state) g.pressure->viewport()->repaint();
}
BENCHMARK(BM_RepaintOneGraph)->Arg(1000)->Arg(17280)->Arg(100000)->Unit(benchmark::kMillisecond);

// SaveChartPng of one graph into a folder.
void BM_SaveChartPng(benchmark::State& state) {
    Graphs g(state.range(0), false);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("P_6-3-2013.png"));
    for (auto _ : state) {
        if (!station::charts::SaveChartPng(*g.pressure, path)) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveChartPng)->Arg(1000)->Arg(17280)->Arg(100000)->Unit(benchmark::kMillisecond);

// The picture alone, without PNG encoding.
void BM_RenderChartImage(benchmark::State& state) {
    Graphs g(state.range(0), false);
    for (auto _ : state) benchmark::DoNotOptimize(g.pressure->renderImage());
}
BENCHMARK(BM_RenderChartImage)->Arg(1000)->Arg(17280)->Arg(100000)->Unit(benchmark::kMillisecond);

// The reduction of the line to pixel columns.
void BM_BuildTrace(benchmark::State& state) {
    std::vector<double> t, v;
    std::vector<QRgb> c;
    for (qint64 i = 0; i < state.range(0); ++i) {
        t.push_back(static_cast<double>(kStart + i * 5000));
        v.push_back(PressureAt(i));
        c.push_back(qRgb(255, 0, 0));
    }
    station::charts::PlotMapping m;
    m.area = QRectF(30, 20, 560, 240);
    m.xMin = t.front();
    m.xMax = t.back();
    m.yMin = 1009;
    m.yMax = 1017;
    for (auto _ : state) benchmark::DoNotOptimize(station::charts::BuildTrace(t, v, c, m, false));
}
BENCHMARK(BM_BuildTrace)->Arg(1000)->Arg(17280)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The instrument pictures of the FTP upload at the largest slider size
// (argument: 0 barometer, 1 round thermometer, 2 vertical thermometer).
void BM_RenderInstrumentImage(benchmark::State& state) {
    std::unique_ptr<QWidget> widget;
    if (state.range(0) == 2) {
        auto* column = station::instruments::MakeVerticalThermometer();
        column->resize(97, 290);
        column->setValue(21.5);
        column->setLiquidColor(station::instruments::LiquidColorFor(21.5));
        widget.reset(column);
    } else {
        auto* gauge = state.range(0) == 0 ? station::instruments::MakePressureGauge()
                                          : station::instruments::MakeTemperatureGauge();
        gauge->resize(291, 290);
        gauge->setValue(state.range(0) == 0 ? 1013.3 : 21.5);
        gauge->setCaption(state.range(0) == 0 ? station::instruments::PressureText(1013.3)
                                              : station::instruments::TemperatureText(21.5));
        widget.reset(gauge);
    }
    for (auto _ : state) benchmark::DoNotOptimize(station::instruments::RenderInstrumentImage(*widget));
}
BENCHMARK(BM_RenderInstrumentImage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same written as PNG files.
void BM_SaveInstrumentPng(benchmark::State& state) {
    std::unique_ptr<station::instruments::AngularGauge> gauge(station::instruments::MakePressureGauge());
    gauge->resize(291, 290);
    gauge->setValue(1013.3);
    gauge->setCaption(station::instruments::PressureText(1013.3));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Barometer.png"));
    for (auto _ : state) {
        if (!station::instruments::SaveInstrumentPng(*gauge, path)) state.SkipWithError("save failed");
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
