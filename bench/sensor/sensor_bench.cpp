// One reading as the station takes it and as the library takes it at each
// oversampling setting, side by side through the simulated sensor (a socket
// to the simulator process) and through the real device path (hidapi on a
// hidraw node: a made-up sensor in an umockdev test bed, answered by the
// simulator's model). Each is reported with its ratio to the fixed waits of
// that reading, the floor no implementation can go below (station: 2 + 15 ms;
// library: 2 + 6, 11, 16 or 27 ms).
//
// `kestrova --check-sensor` with one sensor on the real device path, from
// the start of the process to its answer, against its goal of 300 ms.
//
// The program runs itself under umockdev-wrapper when it is not already.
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
#include <cstring>

#include "platform/hid/hid_platforms.h"
#include "sensor/hid_unit.h"
#include "sensor/protocol.h"
#include "tests/hidraw/mock_sensor_bed.h"
#include "tests/library/run_process.h"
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

// One made-up sensor on the real device path.
struct HidrawRig {
  testing::MockSensorBed bed;
  std::unique_ptr<sensor::HidPlatform> platform = platform::MakeHidrawPlatform();
  std::shared_ptr<sensor::HidDevice> device;

  HidrawRig() {
    if (!testing::MockSensorBed::Preloaded()) return;
    device = platform->Open(bed.Node(bed.Plug(testing::MockUsbDevice{})));
  }
};

HidrawRig& TheHidrawRig() {
  static HidrawRig rig;
  return rig;
}

enum class Path { Simulated, Hidraw };

std::shared_ptr<sensor::HidDevice> DeviceOn(Path path) {
  return path == Path::Simulated ? sensor::DeviceForHandle(TheRig().handle) : TheHidrawRig().device;
}

void Reading(benchmark::State& state, sensor::ProtocolProfile profile, int oversampling, double floorMs,
             sensor::WaitFunction wait = sensor::PlainWait, std::shared_ptr<sensor::HidDevice> device = nullptr) {
  if (!device) {
    state.SkipWithError("no sensor");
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

void BM_StationReading(benchmark::State& state, Path path) {
  Reading(state, sensor::StationProfile(), sensor::kStationOversampling, 17, sensor::PlainWait, DeviceOn(path));
}
BENCHMARK_CAPTURE(BM_StationReading, simulated, Path::Simulated)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_CAPTURE(BM_StationReading, hidraw, Path::Hidraw)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LibraryReading(benchmark::State& state, Path path) {
  static constexpr double kFloors[] = {8, 13, 18, 29};
  const int oversampling = static_cast<int>(state.range(0));
  Reading(state, sensor::LibraryProfile(), oversampling, kFloors[oversampling], sensor::PlainWait, DeviceOn(path));
}
BENCHMARK_CAPTURE(BM_LibraryReading, simulated, Path::Simulated)
    ->DenseRange(0, 3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_CAPTURE(BM_LibraryReading, hidraw, Path::Hidraw)
    ->DenseRange(0, 3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// `kestrova --check-sensor` as a user runs it, with one sensor plugged in:
// the whole process, from its start to its answer.
void BM_CheckSensorProgram(benchmark::State& state) {
  if (!TheHidrawRig().device) {
    state.SkipWithError("no sensor on the real device path");
    return;
  }
  const std::map<std::string, std::string> env{{"KESTROVA_SIM_DIR", ""}, {"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}};
  for (auto _ : state) {
    const testing::ProcessResult r = testing::RunProcess({KESTROVA_BINARY, "--check-sensor"}, env);
    if (r.exitCode != 0) {
      state.SkipWithError(("the check failed: " + r.out + r.err).c_str());
      return;
    }
  }
  state.counters["goal_ms"] = 300;
}
BENCHMARK(BM_CheckSensorProgram)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Taking and letting go of the lock as every exchange does when no other
// program waits: the probe for a waiting program, the lock, the release.
void BM_ExchangeLockPerExchange(benchmark::State& state) {
  auto device = DeviceOn(Path::Simulated);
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
  Reading(state, sensor::StationProfile(), sensor::kStationOversampling, 17, std::move(wait),
          DeviceOn(Path::Simulated));
}

void BM_StationReadingBesideOtherProgram(benchmark::State& state) {
  StationReadingBesideOtherProgram(state, sensor::PlainWait);
}
BENCHMARK(BM_StationReadingBesideOtherProgram)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  // The real device path needs umockdev's preload: the program starts
  // itself again under its wrapper (once).
  const char* preload = std::getenv("LD_PRELOAD");
  if (!testing::MockSensorBed::Preloaded() && !(preload && std::strstr(preload, "libumockdev-preload"))) {
    std::vector<char*> args{const_cast<char*>("umockdev-wrapper")};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp(args[0], args.data());
    std::perror("umockdev-wrapper");
  }
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
