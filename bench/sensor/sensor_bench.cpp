// One reading through the simulated sensor, as the station takes it and as the
// library takes it at each oversampling setting. Each is reported with its
// ratio to the fixed waits of that reading, the floor no implementation can
// go below (station: 2 + 15 ms; library: 2 + 6, 11, 16 or 27 ms).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>

#include "platform/hid/hid_platforms.h"
#include "sensor/hid_unit.h"
#include "sensor/protocol.h"
#include "tests/support/sim_process.h"

namespace {

using namespace kestrova;

struct Rig {
  testing::TempDir dir;
  testing::SimulatorProcess sim;
  std::unique_ptr<sensor::HidPlatform> platform;
  int handle = sensor::kInvalidHandle;

  Rig() {
    if (!sim.Start(dir.Path(), "sensor", {})) return;
    platform = platform::MakeSimulatedPlatform(dir.Path());
    sensor::SetHidPlatform(platform.get());
    handle = sensor::OpenSensor(sensor::FindSensorPath(false));
  }
  ~Rig() {
    sensor::CloseSensor(handle);
    sensor::SetHidPlatform(nullptr);
  }
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

void Reading(benchmark::State& state, sensor::ProtocolProfile profile, int oversampling, double floorMs,
             sensor::WaitFunction wait = sensor::PlainWait) {
  auto device = sensor::DeviceForHandle(TheRig().handle);
  if (!device) {
    state.SkipWithError("no simulated sensor");
    return;
  }
  sensor::SensorSession session(std::move(profile), std::move(wait));
  session.ReadCoefficients(*device);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto r = session.ReadCompensated(*device, oversampling);
    if (!r) {
      state.SkipWithError("no reading");
      return;
    }
    benchmark::DoNotOptimize(r);
  }
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  state.counters["floor_ms"] = floorMs;
  state.counters["ratio"] = elapsed.count() / (static_cast<double>(state.iterations()) * floorMs);
}

void BM_StationReading(benchmark::State& state) {
  Reading(state, sensor::StationProfile(), sensor::kStationOversampling, 17);
}
BENCHMARK(BM_StationReading)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LibraryReading(benchmark::State& state) {
  static constexpr double kFloors[] = {8, 13, 18, 29};
  const int oversampling = static_cast<int>(state.range(0));
  Reading(state, sensor::LibraryProfile(), oversampling, kFloors[oversampling]);
}
BENCHMARK(BM_LibraryReading)->DenseRange(0, 3)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
