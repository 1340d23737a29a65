// What the barometer's computing costs per measurement: the 3-hour tendency
// (sliding least-squares window with its WMO characteristic), the Zambretti
// forecast, the alarms and the sea-level reduction, over a full day of
// measurements at the shortest interval (17 280 at 5 s), all in memory.
//
// Goal: under 0.1 ms per measurement for tendency and forecast (counter
// us_per_measurement, timed around each measurement; x_goal is that over
// 100 us). The window's sums are taken afresh every few hours; that cost is
// in the mean.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "barometry/alarm.h"
#include "barometry/reduction.h"
#include "barometry/tendency.h"
#include "barometry/zambretti.h"

using namespace kestrova::barometry;

namespace {

constexpr int kDay = 17280;  // 24 h at 5 s
constexpr std::int64_t kStepMs = 5000;
constexpr std::int64_t kT0 = 1'700'000'000'000;
constexpr double kGoalUs = 100.0;

using Clock = std::chrono::steady_clock;

// A day of station pressures: two swings and a little noise.
std::vector<double> DayOfPressures() {
  std::vector<double> p(kDay);
  std::uint32_t noise = 12345;
  for (int i = 0; i < kDay; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double h = i * 5.0 / 3600;
    p[i] = 1008.0 + 7 * std::sin(h / 3.7) + 2 * std::sin(h * 1.9) + ((noise >> 16) % 100 - 50) * 0.001;
  }
  return p;
}

void BM_TendencyAndForecastPerMeasurement(benchmark::State& state) {
  const std::vector<double> pressures = DayOfPressures();
  const bool everything = state.range(0) != 0;
  double totalUs = 0;
  std::int64_t measurements = 0;
  for (auto _ : state) {
    TendencyTracker tracker;
    AlarmMonitor alarms;
    int forecasts = 0;
    for (int i = 0; i < kDay; ++i) {
      const auto start = Clock::now();
      tracker.Add(kT0 + i * kStepMs, pressures[i]);
      const Tendency tendency = tracker.Current();
      double seaLevel = pressures[i];
      if (everything) {
        seaLevel = Reduce(pressures[i], 120.0, PressureKind::SeaLevel, 11.5).hpa;
        benchmark::DoNotOptimize(alarms.Update(tendency, seaLevel));
      }
      const auto forecast = ZambrettiForecast(seaLevel, tendency, 10, Hemisphere::Northern);
      forecasts += forecast.has_value();
      totalUs += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    }
    measurements += kDay;
    benchmark::DoNotOptimize(forecasts);
  }
  const double perMeasurement = totalUs / static_cast<double>(measurements);
  state.counters["us_per_measurement"] = perMeasurement;
  state.counters["x_goal"] = perMeasurement / kGoalUs;
  state.SetItemsProcessed(measurements);
}
// 0: tendency and forecast; 1: with the alarms and the sea-level reduction.
BENCHMARK(BM_TendencyAndForecastPerMeasurement)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
