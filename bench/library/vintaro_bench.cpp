// GetPressureAndTemperature through the library against the simulated sensor,
// at each oversampling setting, as a ratio to the reading's fixed waits
// (2 ms after the temperature command plus 6/11/16/27 ms after the pressure
// command). `ratio` is the mean time over the floor, `median` the median
// reading over the floor (less swayed by a busy machine), `worst` the
// slowest reading over the floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/support/sim_process.h"
#include "vintaro.h"

namespace {

using Clock = std::chrono::steady_clock;

std::int32_t g_handle = VINTARO_NO_DEVICE;

void Ratios(benchmark::State& state, double floorMs, std::vector<double> times) {
  if (times.empty()) return;
  std::sort(times.begin(), times.end());
  double total = 0;
  for (double t : times) total += t;
  const double mean = total / static_cast<double>(times.size());
  state.counters["floor_ms"] = floorMs;
  state.counters["mean_ms"] = mean;
  state.counters["ratio"] = mean / floorMs;
  state.counters["median"] = times[times.size() / 2] / floorMs;
  state.counters["worst"] = times.back() / floorMs;
}

void BM_GetPressureAndTemperature(benchmark::State& state) {
  static const double kFloorMs[] = {8, 13, 18, 29};
  const auto oversampling = static_cast<std::uint8_t>(state.range(0));
  std::vector<double> times;
  for (auto _ : state) {
    double pressure = NAN, temperature = NAN;
    const auto start = Clock::now();
    GetPressureAndTemperature(g_handle, oversampling, &pressure, &temperature);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (std::isnan(pressure)) {
      state.SkipWithError("no reading");
      break;
    }
    state.SetIterationTime(ms / 1000.0);
    times.push_back(ms);
  }
  Ratios(state, kFloorMs[oversampling], std::move(times));
}
BENCHMARK(BM_GetPressureAndTemperature)
    ->DenseRange(0, 3)
    ->ArgName("oversampling")
    ->UseManualTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

// Opening: the device search, then three 4 ms and one 2 ms wait.
void BM_GetHandleAndClose(benchmark::State& state) {
  std::vector<double> times;
  for (auto _ : state) {
    const auto start = Clock::now();
    const std::int32_t handle = VintaroGetHandle();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    VintaroClose(handle);
    if (handle == VINTARO_NO_DEVICE) {
      state.SkipWithError("no sensor");
      break;
    }
    state.SetIterationTime(ms / 1000.0);
    times.push_back(ms);
  }
  Ratios(state, 14, std::move(times));
}
BENCHMARK(BM_GetHandleAndClose)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kestrova::testing::TempDir dir;
  kestrova::testing::SimulatorProcess sensor;
  if (!sensor.Start(dir.Path(), "sensor", {"--pressure", "1013.25", "--temperature", "20"})) {
    std::fprintf(stderr, "simulator: %s\n", sensor.Error().c_str());
    return 1;
  }
  setenv("KESTROVA_SIM_DIR", dir.Path().c_str(), 1);
  setenv("VINTARO_NO_DIALOG", "1", 1);
  g_handle = VintaroGetHandle();
  if (g_handle == VINTARO_NO_DEVICE) {
    std::fprintf(stderr, "no sensor found\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  VintaroClose(g_handle);
  benchmark::Shutdown();
  return 0;
}
