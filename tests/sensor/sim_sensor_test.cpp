// The sensor layer against the simulated sensor process, as the station and
// the library use it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/hid/hid_platforms.h"
#include "sensor/hid_unit.h"
#include "sensor/protocol.h"
#include "tests/support/sim_process.h"
#include "tests/support/unlocked_device.h"

namespace kestrova::sensor {
namespace {

using testing::SimulatorProcess;
using testing::TempDir;

class SimulatedSensor : public ::testing::Test {
 protected:
  // Roots a simulated HID platform in the temporary directory and installs it as the process-wide
  // platform that FindSensorPath and OpenSensor use. TearDown removes it before the platform
  // object is destroyed.
  void SetUp() override {
    ASSERT_FALSE(dir.Path().empty());
    platform = platform::MakeSimulatedPlatform(dir.Path());
    SetHidPlatform(platform.get());
  }
  void TearDown() override { SetHidPlatform(nullptr); }

  // Starts one simulator; `name` fixes its place in the listing.
  SimulatorProcess& Start(const std::string& name, std::vector<std::string> args = {}) {
    // Each simulator lives behind a unique_ptr, so the returned reference stays valid when the
    // vector grows. Clearing the vector stops them, and the tests use that as unplugging.
    auto& sim = sims.emplace_back(std::make_unique<SimulatorProcess>());
    EXPECT_TRUE(sim->Start(dir.Path(), name, args)) << sim->Error();
    return *sim;
  }

  // Members are destroyed in reverse order: the simulators first, then the platform, then the
  // directory they run in.
  TempDir dir;
  std::unique_ptr<HidPlatform> platform;
  std::vector<std::unique_ptr<SimulatorProcess>> sims;
};

// The decoys are named so they list before the sensors. a-camera has only the sensor's vendor ID
// 0C45, and b-odd has only its product ID 7405.
TEST_F(SimulatedSensor, DiscoveryWithDecoys) {
  EXPECT_EQ(FindSensorPath(false), "") << "no device at all";
  Start("a-camera", {"--vid", "0x0C45", "--pid", "0x6300"});
  Start("b-odd", {"--vid", "0x1234", "--pid", "0x7405"});
  EXPECT_EQ(FindSensorPath(false), "") << "no device matches both IDs";
  const std::string decoy = "sim:" + dir.File("a-camera");
  EXPECT_EQ(FindSensorPath(true), decoy) << "the library takes the vendor-only decoy listed first";

  Start("c-sensor");
  Start("d-sensor");
  // With no decoy matching both IDs, the first of two sensors in listing order wins. The library's
  // vendor-only search still stops at the camera listed ahead of them.
  EXPECT_EQ(FindSensorPath(false), "sim:" + dir.File("c-sensor")) << "of two sensors the first listed";
  EXPECT_EQ(FindSensorPath(true), decoy);
}

TEST_F(SimulatedSensor, ReadingGivesBackTheTrueValues) {
  const struct {
    const char* pressure;
    const char* temperature;
  } cases[] = {
      {"1013.25", "20.0"},
      {"985.4", "-12.3"},
      {"1042.0", "35.75"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pressure) + " hPa, " + c.temperature + " C");
    // Stops the previous case's simulator so that only one sensor is listed.
    sims.clear();
    Start("sensor", {"--pressure", c.pressure, "--temperature", c.temperature});
    const int handle = OpenSensor(FindSensorPath(false));
    ASSERT_NE(handle, kInvalidHandle);
    auto device = DeviceForHandle(handle);
    for (int oversampling = 0; oversampling <= 3; ++oversampling) {
      // Oversampling 2 runs with the station profile, and 0, 1 and 3 with the library's. Both
      // profiles are thus checked against the same true values, within 0.03 hPa and 0.01 °C.
      SensorSession session(oversampling == 2 ? StationProfile() : LibraryProfile(), PlainWait);
      ASSERT_EQ(session.ReadCoefficients(*device), ExchangeStatus::Ok);
      const auto r = session.ReadCompensated(*device, oversampling);
      ASSERT_TRUE(r.has_value());
      EXPECT_NEAR(r->PressureHpa(), std::atof(c.pressure), 0.03) << "oversampling " << oversampling;
      EXPECT_NEAR(r->TemperatureC(), std::atof(c.temperature), 0.01);
    }
    CloseSensor(handle);
  }
}

TEST_F(SimulatedSensor, OffsetsAreKeptBySensorAcrossARestart) {
  // The simulator keeps written offset codes in this file, so a restarted simulator given the same
  // file answers with them.
  const std::string state = dir.File("offsets");
  Start("sensor", {"--state", state});
  {
    const int handle = OpenSensor(FindSensorPath(false));
    auto device = DeviceForHandle(handle);
    SensorSession writer(StationProfile(), PlainWait);
    ASSERT_TRUE(writer.WriteOffsets(*device, 1.03L, -0.5L));
    // 8.0001 is just over the +8 bound and is refused. The read after the restart shows the sensor
    // still holds the earlier write.
    EXPECT_FALSE(writer.WriteOffsets(*device, 8.0001L, 0)) << "refused at the bound";
    CloseSensor(handle);
  }
  sims.clear();  // unplug
  Start("sensor", {"--state", state});
  // The sensor is found in library mode this time. With only the sensor listed it is the same
  // device, so the library session reads what the station session wrote.
  const int handle = OpenSensor(FindSensorPath(true));
  auto device = DeviceForHandle(handle);
  SensorSession reader(LibraryProfile(), PlainWait);
  ASSERT_EQ(reader.ReadOffsets(*device), ExchangeStatus::Ok);
  // 1.03 was written as code 0x10, so 1.0 comes back.
  EXPECT_EQ(reader.Offsets().pressure, 1.0);
  EXPECT_EQ(reader.Offsets().temperature, -0.5);
  CloseSensor(handle);
}

// Every fault ends with no compensated reading; only the status of the coefficient read differs.
// With all-zero coefficients that read succeeds, while the compensation meets a zero divisor.
TEST_F(SimulatedSensor, FaultsGiveNoReading) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    ExchangeStatus coefficients;
  } cases[] = {
      {"never answers: every read is bounded", {"--fault", "silent"}, ExchangeStatus::NoAnswer},
      {"answers too late", {"--fault", "late:700"}, ExchangeStatus::NoAnswer},
      {"unplugged after two answers", {"--fault", "drop:2"}, ExchangeStatus::DeviceGone},
      {"all-zero coefficients: a zero divisor", {"--fault", "zero-coefficients"}, ExchangeStatus::Ok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sims.clear();
    Start("sensor", c.args);
    const int handle = OpenSensor(FindSensorPath(false));
    ASSERT_NE(handle, kInvalidHandle);
    auto device = DeviceForHandle(handle);
    SensorSession session(StationProfile(), PlainWait);
    EXPECT_EQ(session.ReadCoefficients(*device), c.coefficients);
    EXPECT_FALSE(session.ReadCompensated(*device, kStationOversampling).has_value());
    CloseSensor(handle);
  }
}

TEST_F(SimulatedSensor, UnplugDuringUseFailsCleanly) {
  auto& sim = Start("sensor");
  const int handle = OpenSensor(FindSensorPath(false));
  auto device = DeviceForHandle(handle);
  SensorSession session(StationProfile(), PlainWait);
  ASSERT_EQ(session.ReadCoefficients(*device), ExchangeStatus::Ok);
  // Stopping the process removes the device. The session's device object outlives its handle, and
  // reads through it must return no reading.
  sim.Stop();
  CloseSensor(handle);  // the removal closes the handle; the held device stays valid
  EXPECT_FALSE(session.ReadCompensated(*device, kStationOversampling).has_value());
  // The closed handle no longer maps to a device.
  EXPECT_EQ(DeviceForHandle(handle), nullptr);
  EXPECT_EQ(FindSensorPath(false), "") << "the entry is gone";
}

// Two programs reading one sensor at the same time, each with its own open
// device and session, as the station (oversampling 2) and a library host
// (oversampling 3) would: the device hands every answer to both, some
// milliseconds after the command as a USB device's interrupt reports come.
// Each reading is compared with the simulator's true values.
TEST_F(SimulatedSensor, TwoProgramsOnOneSensorTakeOnlyTheirOwnAnswers) {
  // The simulator is started with these true values. Readings further than 0.03 hPa or 0.01 °C
  // from them count as wrong.
  constexpr double kPressure = 1000.0, kTemperature = 20.0;
  constexpr int kReadingsEach = 60;
  struct Reader {
    ProtocolProfile profile;
    int oversampling;
    std::unique_ptr<HidDevice> device;
    std::unique_ptr<SensorSession> session;
    // Each counter is touched only by its reader's own thread and is read after the join.
    int right = 0, wrong = 0, missing = 0;
  };
  const struct {
    const char* name;
    bool locked;
  } cases[] = {{"with the exchange lock", true}, {"without it", false}};
  // Shared reports hand each answer to every open device, and the late fault delays it by some
  // milliseconds, so the two programs' answers can interleave.
  Start("sensor", {"--shared-reports", "--fault", "late:4", "--pressure", "1000", "--temperature", "20"});
  const std::string path = FindSensorPath(false);
  ASSERT_FALSE(path.empty());

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reader readers[] = {{StationProfile(), kStationOversampling, nullptr, nullptr},
                        {LibraryProfile(), kHighestOversampling, nullptr, nullptr}};
    // Each opens the sensor and reads its calibration in turn; then both read.
    for (Reader& reader : readers) {
      reader.device = platform->Open(path);
      ASSERT_NE(reader.device, nullptr);
      // In the unlocked case the device is wrapped in UnlockedDevice, which stands in for running
      // without the exchange lock.
      if (!c.locked) reader.device = std::make_unique<testing::UnlockedDevice>(std::move(reader.device));
      reader.session = std::make_unique<SensorSession>(reader.profile, PlainWait);
      // Coefficients are read one program at a time, before any thread starts, so only the
      // readings race.
      ASSERT_EQ(reader.session->ReadCoefficients(*reader.device), ExchangeStatus::Ok);
    }
    std::vector<std::thread> threads;
    for (Reader& reader : readers) {
      // Each thread captures its own Reader by reference. The readers array outlives the threads
      // because they are joined before it goes out of scope.
      threads.emplace_back([&reader] {
        for (int i = 0; i < kReadingsEach; ++i) {
          const auto r = reader.session->ReadCompensated(*reader.device, reader.oversampling);
          if (!r)
            ++reader.missing;
          else if (std::abs(r->PressureHpa() - kPressure) > 0.03 || std::abs(r->TemperatureC() - kTemperature) > 0.01)
            ++reader.wrong;
          else
            ++reader.right;
        }
      });
    }
    for (std::thread& t : threads) t.join();
    const int wrong = readers[0].wrong + readers[1].wrong;
    if (c.locked) {
      for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.oversampling);
        // With the lock, every reading of both programs must be right, which leaves no room for
        // wrong or missing ones.
        EXPECT_EQ(reader.right, kReadingsEach) << reader.wrong << " wrong, " << reader.missing << " missing";
      }
    } else {
      // Without the lock, at least one wrong reading across both programs shows that answers went
      // to the wrong program. Missing readings are not counted here.
      EXPECT_GT(wrong, 0) << "without the lock the programs take each other's answers";
    }
  }
}

}  // namespace
}  // namespace kestrova::sensor
