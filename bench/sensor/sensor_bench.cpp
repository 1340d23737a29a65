// One reading through the simulated sensor, as the station takes it and as the
// library takes it at each oversampling setting. Each is reported with its
// ratio to the fixed waits of that reading, the floor no implementation can
// go below (station: 2 + 15 ms; library: 2 + 6, 11, 16 or 27 ms).
//
// The device's exchange lock: what taking and letting go of it costs one
// exchange, a station reading without it, and a station reading while a
// second program (vintaro-read) reads the same sensor in a loop.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>

#include "platform/hid/hid_platforms.h"
#include "sensor/hid_unit.h"
#include "sensor/protocol.h"
#include "tests/support/sim_process.h"
#include "tests/support/unlocked_device.h"

namespace {

using namespace kestrova;

struct Rig {
  testing::TempDir dir;
  testing::SimulatorProcess sim;
  std::unique_ptr<sensor::HidPlatform> platform;
  int handle = sensor::kInvalidHandle;

  Rig() {
    // Every answer to every connection, as a real device does.
    if (!sim.Start(dir.Path(), "sensor", {"--shared-reports"})) return;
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
             sensor::WaitFunction wait = sensor::PlainWait, std::shared_ptr<sensor::HidDevice> device = nullptr) {
  if (!device) device = sensor::DeviceForHandle(TheRig().handle);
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

// Taking and letting go of the lock as every exchange does when no other
// program waits: the probe for a waiting program, the lock, the release.
void BM_ExchangeLockPerExchange(benchmark::State& state) {
  auto device = sensor::DeviceForHandle(TheRig().handle);
  sensor::ExchangeLock* lock = device ? device->Lock() : nullptr;
  if (!lock) {
    state.SkipWithError("no lock");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(lock->OthersWaiting());
    benchmark::DoNotOptimize(lock->TryTake());
    lock->Release();
  }
}
BENCHMARK(BM_ExchangeLockPerExchange)->Unit(benchmark::kMicrosecond);

// The station's reading on the same device opened without its lock.
void BM_StationReadingUnlocked(benchmark::State& state) {
  auto opened = TheRig().platform ? TheRig().platform->Open(TheRig().sim.DevicePath()) : nullptr;
  if (!opened) {
    state.SkipWithError("no simulated sensor");
    return;
  }
  Reading(state, sensor::StationProfile(), sensor::kStationOversampling, 17, sensor::PlainWait,
          std::make_shared<testing::UnlockedDevice>(std::move(opened)));
}
BENCHMARK(BM_StationReadingUnlocked)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A second program reading the same sensor through the library in a loop
// (oversampling 3, no pause) while the station reads.
class OtherProgram {
 public:
  OtherProgram() {
    setenv("KESTROVA_SIM_DIR", TheRig().dir.Path().c_str(), 1);
    setenv("VINTARO_NO_DIALOG", "1", 1);
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_ = testing::simdetail::Spawn({VINTARO_READ_BINARY, "--count", "0", "--interval", "0", "--oversampling", "3"},
                                     quiet);
    if (quiet >= 0) close(quiet);
  }
  ~OtherProgram() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  bool Running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

void StationReadingBesideOtherProgram(benchmark::State& state, sensor::WaitFunction wait) {
  OtherProgram other;
  if (!other.Running()) {
    state.SkipWithError("vintaro-read did not start");
    return;
  }
  // Let it find the sensor and read its calibration first.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Reading(state, sensor::StationProfile(), sensor::kStationOversampling, 17, std::move(wait));
}

void BM_StationReadingBesideOtherProgram(benchmark::State& state) {
  StationReadingBesideOtherProgram(state, sensor::PlainWait);
}
BENCHMARK(BM_StationReadingBesideOtherProgram)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
