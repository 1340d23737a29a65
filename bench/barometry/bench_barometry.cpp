// What the barometer's computing costs per measurement over a full day of
// measurements at the shortest interval (17 280 at 5 s), all in memory: the
// 3-hour tendency (sliding least-squares window with its WMO characteristic)
// and the Zambretti forecast; and the whole Barometer (reduction with an
// outdoor temperature, tendency, forecast, alarms).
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

#include "barometry/barometer.h"
#include "barometry/tendency.h"
#include "barometry/zambretti.h"

using namespace kestrova::barometry;

namespace {

constexpr int kDay = 17280;  // 24 h at 5 s
constexpr std::int64_t kStepMs = 5000;
constexpr std::int64_t kT0 = 1'700'000'000'000;
constexpr double kGoalUs = 100.0;

using Clock = std::chrono::steady_clock;

void Report(benchmark::State& state, double totalUs, std::int64_t measurements) {
  const double perMeasurement = totalUs / static_cast<double>(measurements);
  state.counters["us_per_measurement"] = perMeasurement;
  state.counters["x_goal"] = perMeasurement / kGoalUs;
  state.SetItemsProcessed(measurements);
}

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
  double totalUs = 0;
  std::int64_t measurements = 0;
  for (auto _ : state) {
    TendencyTracker tracker;
    int forecasts = 0;
    for (int i = 0; i < kDay; ++i) {
      const auto start = Clock::now();
      tracker.Add(kT0 + i * kStepMs, pressures[i]);
      const Tendency tendency = tracker.Current();
      forecasts += ZambrettiForecast(pressures[i], tendency, 10, Hemisphere::Northern).has_value();
      totalUs += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    }
    measurements += kDay;
    benchmark::DoNotOptimize(forecasts);
  }
  Report(state, totalUs, measurements);
}
BENCHMARK(BM_TendencyAndForecastPerMeasurement)->Unit(benchmark::kMillisecond);

// All of it as the station core calls it: the reduction to sea level with an
// outdoor temperature, tendency, forecast, alarms with limits set.
void BM_BarometerPerMeasurement(benchmark::State& state) {
  const std::vector<double> pressures = DayOfPressures();
  std::vector<QDateTime> times;
  for (int i = 0; i < kDay; ++i) times.push_back(QDateTime::fromMSecsSinceEpoch(kT0 + i * kStepMs, Qt::UTC));
  BarometerSettings settings;
  settings.altitudeM = 120;
  settings.show = PressureKind::SeaLevel;
  settings.outside.source = TemperatureSource::Outdoor;
  settings.alarms.highLimitHpa = 1030;
  settings.alarms.lowLimitHpa = 990;
  double totalUs = 0;
  std::int64_t measurements = 0;
  for (auto _ : state) {
    Barometer barometer(settings);
    for (int i = 0; i < kDay; ++i) {
      const auto start = Clock::now();
      if (i % 60 == 0) barometer.AddOutdoorTemperature(times[i], 8.0 + (i % 7));
      benchmark::DoNotOptimize(barometer.Add(times[i], pressures[i], 21.0));
      totalUs += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    }
    measurements += kDay;
  }
  Report(state, totalUs, measurements);
}
BENCHMARK(BM_BarometerPerMeasurement)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
