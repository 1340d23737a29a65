// The simulator process behind the simulated HID platform: listing, device
// strings, every command byte for byte, offsets across restarts, fault modes
// and unplugging.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "platform/hid/hid_platforms.h"
#include "sensor/protocol.h"
#include "tests/support/sim_process.h"

namespace kestrova::platform {
namespace {

using sensor::ExchangeStatus;
using sensor::HidDevice;
using sensor::HidStatus;
using sensor::HidString;
using sensor::Report;
using testing::SimulatorProcess;
using testing::TempDir;

class SimulatedDevices : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.Path().empty()); }

  // Starts a simulator in `dir`; the test fails at once when it does not come up.
  void StartSim(SimulatorProcess& sim, const std::string& name, const std::vector<std::string>& args = {}) {
    ASSERT_TRUE(sim.Start(dir.Path(), name, args)) << sim.Error();
  }

  std::unique_ptr<HidDevice> OpenSim(const SimulatorProcess& sim) {
    auto device = platform->Open(sim.DevicePath());
    EXPECT_NE(device, nullptr);
    return device;
  }

  // One command and its answer, as the sensor code does it.
  Report Exchange(HidDevice& device, const Report& command) {
    Report answer{};
    EXPECT_EQ(device.Write(command), HidStatus::Ok);
    EXPECT_EQ(device.Read(answer, sensor::kAnswerTimeoutMs), HidStatus::Ok);
    return answer;
  }

  bool EntryExists(const SimulatorProcess& sim) { return access(sim.SocketPath().c_str(), F_OK) == 0; }

  TempDir dir;
  std::unique_ptr<sensor::HidPlatform> platform = MakeSimulatedPlatform(dir.Path());
};

TEST_F(SimulatedDevices, ListedInTheOrderOfTheirNamesAndGoneWhenStopped) {
  SimulatorProcess b, a, c;
  StartSim(b, "b-sensor");
  StartSim(a, "a-sensor");
  StartSim(c, "c-other", {"--vid", "0x1234"});
  std::ofstream(dir.File("notes.txt")) << "not a device\n";

  const std::string base = "sim:" + dir.Path() + "/";
  EXPECT_EQ(platform->ListPaths(), (std::vector<std::string>{base + "a-sensor", base + "b-sensor", base + "c-other"}));
  EXPECT_EQ(MakeSimulatedPlatform(dir.Path() + "/")->ListPaths(), platform->ListPaths())
      << "a trailing slash changes nothing";

  EXPECT_EQ(b.Stop(), 0);
  EXPECT_EQ(platform->ListPaths(), (std::vector<std::string>{base + "a-sensor", base + "c-other"}));
}

TEST_F(SimulatedDevices, MissingDirectoryListsNothing) {
  auto paths = MakeSimulatedPlatform(dir.File("not-yet"))->ListPaths();
  ASSERT_TRUE(paths.has_value());
  EXPECT_TRUE(paths->empty());
}

TEST_F(SimulatedDevices, AttributesAndStrings) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    sensor::HidAttributes attributes;
    std::string manufacturer, product, serial;
  };
  const Case cases[] = {
      {"defaults", {}, {0x0C45, 0x7405, 0x0100}, "Kestrova Simulated", "USB Barometer (simulated)", "SIM0001"},
      {"chosen",
       {"--vid", "0x1234", "--pid", "22136", "--version", "0x0203", "--manufacturer", "Météo Ω", "--product", "",
        "--serial", "X-9"},
       {0x1234, 22136, 0x0203},
       "Météo Ω",
       "",
       "X-9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatorProcess sim;
    StartSim(sim, "dev", c.args);
    auto device = OpenSim(sim);
    ASSERT_NE(device, nullptr);
    auto attributes = platform->Attributes(*device);
    ASSERT_TRUE(attributes.has_value());
    EXPECT_EQ(attributes->vendorId, c.attributes.vendorId);
    EXPECT_EQ(attributes->productId, c.attributes.productId);
    EXPECT_EQ(attributes->versionNumber, c.attributes.versionNumber);
    EXPECT_EQ(platform->String(*device, HidString::Manufacturer), c.manufacturer);
    EXPECT_EQ(platform->String(*device, HidString::Product), c.product);
    EXPECT_EQ(platform->String(*device, HidString::SerialNumber), c.serial);
  }
}

TEST_F(SimulatedDevices, EveryCommandByteForByte) {
  SimulatorProcess sim;
  StartSim(sim, "sensor", {"--raw", "27898,0x5D2300"});
  auto device = OpenSim(sim);
  ASSERT_NE(device, nullptr);

  Report pressure0 = sensor::kCmdStartPressure, pressure3 = sensor::kCmdStartPressure;
  pressure3[4] = 3;
  Report writeOffsets = sensor::kCmdWriteOffsets;
  writeOffsets[5] = 0x10;  // +1.0 hPa
  writeOffsets[6] = 0xF0;  // -1.0 °C
  struct Step {
    const char* name;
    Report command, answer;
  };
  // In order on one connection: the offset rows depend on the write before them.
  const Step steps[] = {
      // AC1 408, AC2 -72, AC3 -14383, AC4 32741, big-endian.
      {"calibration 1", sensor::kCmdReadCalibration1, {0x00, 0x01, 0x98, 0xFF, 0xB8, 0xC7, 0xD1, 0x7F, 0xE5}},
      // AC5 32757, AC6 23153, B1 6190, B2 4.
      {"calibration 2", sensor::kCmdReadCalibration2, {0x00, 0x7F, 0xF5, 0x5A, 0x71, 0x18, 0x2E, 0x00, 0x04}},
      // MB -32768, MC -8711, MD 2868, then nothing.
      {"calibration 3", sensor::kCmdReadCalibration3, {0x00, 0x80, 0x00, 0xDD, 0xF9, 0x0B, 0x34, 0x00, 0x00}},
      {"temperature", sensor::kCmdStartTemperature, {0x00, 0x6C, 0xFA, 0, 0, 0, 0, 0, 0}},
      {"pressure, oversampling 0", pressure0, {0x00, 0x5D, 0x23, 0x00, 0, 0, 0, 0, 0}},
      {"pressure, oversampling 3", pressure3, {0x00, 0x5D, 0x23, 0x00, 0, 0, 0, 0, 0}},
      {"offsets before any write", sensor::kCmdReadOffsets, {0, 0, 0, 0, 0, 0x00, 0x00, 0, 0}},
      {"write offsets", writeOffsets, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"offsets as written", sensor::kCmdReadOffsets, {0, 0, 0, 0, 0, 0x10, 0xF0, 0, 0}},
      {"unknown command", {0x00, 0x01, 0x99, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(Exchange(*device, step.command), step.answer);
  }
}

TEST_F(SimulatedDevices, ReadingsGiveBackTheTrueValuesAtEachOversampling) {
  SimulatorProcess sim;
  StartSim(sim, "sensor",
           {"--pressure", "987.65", "--temperature", "-12.5", "--coefficients",
            "7911,-934,-14306,31567,25671,18974,5498,46,-32768,-11075,2432"});
  auto device = OpenSim(sim);
  ASSERT_NE(device, nullptr);
  sensor::SensorSession session(sensor::LibraryProfile(), sensor::PlainWait);
  ASSERT_EQ(session.ReadCoefficients(*device), ExchangeStatus::Ok);
  EXPECT_EQ(session.Coefficients().AC1, 7911);
  EXPECT_EQ(session.Coefficients().MD, 2432);
  for (int oss = 0; oss <= 3; ++oss) {
    SCOPED_TRACE(oss);
    auto reading = session.ReadCompensated(*device, oss);
    ASSERT_TRUE(reading.has_value());
    EXPECT_NEAR(reading->TemperatureC(), -12.5, 0.01);
    EXPECT_NEAR(reading->PressureHpa(), 987.65, 0.03);
  }
}

TEST_F(SimulatedDevices, OffsetsAreSharedAndSurviveARestart) {
  const std::string state = dir.File("offsets.state");
  SimulatorProcess sim;
  StartSim(sim, "sensor", {"--state", state});
  sensor::SensorSession station(sensor::StationProfile(), sensor::PlainWait);
  sensor::SensorSession library(sensor::LibraryProfile(), sensor::PlainWait);
  {
    auto first = OpenSim(sim);
    auto second = OpenSim(sim);
    ASSERT_TRUE(first && second);
    ExchangeStatus status{};
    ASSERT_TRUE(station.WriteOffsets(*first, 1.5L, -7.9L, &status));
    EXPECT_EQ(status, ExchangeStatus::Ok);
    ASSERT_EQ(library.ReadOffsets(*second), ExchangeStatus::Ok);
    EXPECT_EQ(library.Offsets().pressure, 1.5);
    EXPECT_EQ(library.Offsets().temperature, -7.875);
  }
  ASSERT_EQ(sim.Stop(), 0);
  StartSim(sim, "sensor", {"--state", state});
  auto device = OpenSim(sim);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(library.ReadOffsets(*device), ExchangeStatus::Ok);
  EXPECT_EQ(library.Offsets().pressure, 1.5);
  EXPECT_EQ(library.Offsets().temperature, -7.875);
}

TEST_F(SimulatedDevices, BrokenStateFileStopsTheStart) {
  const std::string state = dir.File("offsets.state");
  std::ofstream(state) << "pressure-code=999\n";
  std::string output;
  EXPECT_EQ(SimulatorProcess::RunToEnd({"--dir", dir.Path(), "--state", state}, &output), 1);
  EXPECT_NE(output.find(state), std::string::npos) << output;
  EXPECT_EQ(access(dir.File("sensor").c_str(), F_OK), -1) << "no entry published";
}

TEST_F(SimulatedDevices, ConnectionsAreServedSideBySide) {
  SimulatorProcess sim;
  StartSim(sim, "sensor", {"--raw", "1234,0x123456"});
  auto a = OpenSim(sim);
  auto b = OpenSim(sim);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->Write(sensor::kCmdStartTemperature), HidStatus::Ok);
  ASSERT_EQ(b->Write(sensor::kCmdStartPressure), HidStatus::Ok);
  Report ra{}, rb{};
  ASSERT_EQ(b->Read(rb, sensor::kAnswerTimeoutMs), HidStatus::Ok);
  ASSERT_EQ(a->Read(ra, sensor::kAnswerTimeoutMs), HidStatus::Ok);
  EXPECT_EQ(ra, (Report{0x00, 0x04, 0xD2, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(rb, (Report{0x00, 0x12, 0x34, 0x56, 0, 0, 0, 0, 0}));
  EXPECT_EQ(a->Read(ra, 0), HidStatus::Timeout) << "each answer goes to its own connection only";
}

// As with a real device, where every program that has it open receives
// every input report.
TEST_F(SimulatedDevices, SharedReportsReachEveryConnection) {
  SimulatorProcess sim;
  StartSim(sim, "sensor", {"--shared-reports", "--raw", "1234,0x123456"});
  auto a = OpenSim(sim);
  auto b = OpenSim(sim);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->Write(sensor::kCmdStartTemperature), HidStatus::Ok);
  Report ra{}, rb{};
  ASSERT_EQ(a->Read(ra, sensor::kAnswerTimeoutMs), HidStatus::Ok);
  // Queued on the other connection before the asker's, so it is there now.
  ASSERT_EQ(b->Read(rb, 0), HidStatus::Ok);
  EXPECT_EQ(ra, (Report{0x00, 0x04, 0xD2, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(rb, ra);
  EXPECT_EQ(a->Read(ra, 0), HidStatus::Timeout) << "each report once per connection";
  EXPECT_EQ(b->Read(rb, 0), HidStatus::Timeout);
}

// The exchange lock of a simulated device is a file beside its entry, there
// while the simulator runs; each opening of the device holds its own.
TEST_F(SimulatedDevices, ExchangeLockKeepsOtherOpeningsOut) {
  SimulatorProcess sim;
  StartSim(sim, "sensor");
  const std::string lockFile = dir.File(".sensor.lock");
  EXPECT_EQ(access(lockFile.c_str(), F_OK), 0) << "created with the entry";
  auto a = OpenSim(sim);
  auto b = OpenSim(sim);
  ASSERT_TRUE(a && b);
  sensor::ExchangeLock* lockA = a->Lock();
  sensor::ExchangeLock* lockB = b->Lock();
  ASSERT_TRUE(lockA && lockB);

  EXPECT_TRUE(lockA->TryTake());
  EXPECT_FALSE(lockB->TryTake()) << "held by the other opening";
  EXPECT_FALSE(lockA->OthersWaiting());
  lockB->SetWaiting(true);
  EXPECT_TRUE(lockA->OthersWaiting());
  EXPECT_FALSE(lockB->OthersWaiting()) << "its own mark does not count";
  lockA->Release();
  EXPECT_TRUE(lockB->TryTake());
  lockB->SetWaiting(false);
  EXPECT_FALSE(lockA->OthersWaiting());
  EXPECT_FALSE(lockA->TryTake());
  b.reset();  // closing the device lets go of its lock
  EXPECT_TRUE(lockA->TryTake());
  lockA->Release();

  sim.Stop();
  EXPECT_EQ(access(lockFile.c_str(), F_OK), -1) << "removed with the entry";
}

TEST_F(SimulatedDevices, AnAttributeQueryKeepsAPendingInputReport) {
  SimulatorProcess sim;
  StartSim(sim, "sensor", {"--raw", "1234,0"});
  auto device = OpenSim(sim);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(device->Write(sensor::kCmdStartTemperature), HidStatus::Ok);
  ASSERT_TRUE(platform->Attributes(*device).has_value());
  Report answer{};
  ASSERT_EQ(device->Read(answer, sensor::kAnswerTimeoutMs), HidStatus::Ok);
  EXPECT_EQ(answer, (Report{0x00, 0x04, 0xD2, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SimulatedDevices, SilentDeviceTimesOutButStillDescribesItself) {
  SimulatorProcess sim;
  StartSim(sim, "sensor", {"--fault", "silent"});
  auto device = OpenSim(sim);
  ASSERT_NE(device, nullptr);
  Report answer{};
  EXPECT_EQ(device->Write(sensor::kCmdReadCalibration1), HidStatus::Ok);
  EXPECT_EQ(device->Read(answer, sensor::kAnswerTimeoutMs), HidStatus::Timeout);
  EXPECT_EQ(device->Read(answer, 0), HidStatus::Timeout);
  EXPECT_EQ(platform->Attributes(*device)->vendorId, 0x0C45);

  sensor::SensorSession session(sensor::StationProfile(), sensor::PlainWait);
  EXPECT_EQ(session.ReadCoefficients(*device), ExchangeStatus::NoAnswer);
  EXPECT_FALSE(session.ReadCompensated(*device, 2).has_value());
}

TEST_F(SimulatedDevices, LateAnswerIsFoundByALaterRead) {
  SimulatorProcess sim;
  StartSim(sim, "sensor", {"--fault", "late"});
  auto device = OpenSim(sim);
  ASSERT_NE(device, nullptr);
  Report answer{};
  ASSERT_EQ(device->Write(sensor::kCmdReadCalibration1), HidStatus::Ok);
  EXPECT_EQ(device->Read(answer, sensor::kAnswerTimeoutMs), HidStatus::Timeout);
  // The answer is still on its way and arrives well within this.
  ASSERT_EQ(device->Read(answer, 10000), HidStatus::Ok);
  EXPECT_EQ(answer, (Report{0x00, 0x01, 0x98, 0xFF, 0xB8, 0xC7, 0xD1, 0x7F, 0xE5}));
}

TEST_F(SimulatedDevices, DropClosesTheConnectionAfterNAnswers) {
  SimulatorProcess sim;
  StartSim(sim, "sensor", {"--fault", "drop:2"});
  auto device = OpenSim(sim);
  ASSERT_NE(device, nullptr);
  sensor::SensorSession session(sensor::StationProfile(), sensor::PlainWait);
  EXPECT_EQ(session.Exchange(*device, sensor::kCmdReadCalibration1, 0), ExchangeStatus::Ok);
  EXPECT_EQ(session.Exchange(*device, sensor::kCmdReadCalibration2, 0), ExchangeStatus::Ok);

  // The third exchange finds the device gone, at the write or at the read.
  Report answer{};
  const HidStatus written = device->Write(sensor::kCmdReadCalibration3);
  if (written == HidStatus::Ok) {
    EXPECT_EQ(device->Read(answer, sensor::kAnswerTimeoutMs), HidStatus::NoDevice);
  } else {
    EXPECT_EQ(written, HidStatus::NoDevice);
  }
  EXPECT_EQ(device->Write(sensor::kCmdReadCalibration3), HidStatus::NoDevice);
  EXPECT_EQ(device->Read(answer, 0), HidStatus::NoDevice);
  EXPECT_FALSE(platform->Attributes(*device).has_value());

  // The entry stays; a new connection is answered again.
  auto again = OpenSim(sim);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(session.Exchange(*again, sensor::kCmdReadCalibration3, 0), ExchangeStatus::Ok);
}

TEST_F(SimulatedDevices, ZeroCoefficientsGiveNoReading) {
  SimulatorProcess sim;
  StartSim(sim, "sensor", {"--fault", "zero-coefficients"});
  auto device = OpenSim(sim);
  ASSERT_NE(device, nullptr);
  for (const Report& command :
       {sensor::kCmdReadCalibration1, sensor::kCmdReadCalibration2, sensor::kCmdReadCalibration3}) {
    EXPECT_EQ(Exchange(*device, command), Report{});
  }
  sensor::SensorSession session(sensor::StationProfile(), sensor::PlainWait);
  ASSERT_EQ(session.ReadCoefficients(*device), ExchangeStatus::Ok);
  EXPECT_FALSE(session.ReadCompensated(*device, 2).has_value());
}

TEST_F(SimulatedDevices, StoppingTheSimulatorUnplugsTheDevice) {
  SimulatorProcess sim;
  StartSim(sim, "sensor");
  auto idle = OpenSim(sim);
  auto waiting = OpenSim(sim);
  ASSERT_TRUE(idle && waiting);
  ASSERT_EQ(platform->ListPaths()->size(), 1u);

  EXPECT_EQ(sim.Stop(SIGTERM), 0);
  EXPECT_FALSE(EntryExists(sim));
  EXPECT_TRUE(platform->ListPaths()->empty());
  Report answer{};
  EXPECT_EQ(idle->Write(sensor::kCmdStartTemperature), HidStatus::NoDevice);
  EXPECT_EQ(waiting->Read(answer, sensor::kAnswerTimeoutMs), HidStatus::NoDevice);
  EXPECT_EQ(platform->Open(sim.DevicePath()), nullptr);
}

TEST_F(SimulatedDevices, EntryLeftByAKilledSimulatorIsTakenOver) {
  SimulatorProcess sim;
  StartSim(sim, "sensor");
  auto device = OpenSim(sim);
  ASSERT_NE(device, nullptr);
  sim.Stop(SIGKILL);
  Report answer{};
  EXPECT_EQ(device->Read(answer, sensor::kAnswerTimeoutMs), HidStatus::NoDevice);
  ASSERT_TRUE(EntryExists(sim)) << "a killed simulator cannot clean up";
  EXPECT_EQ(platform->Open(sim.DevicePath()), nullptr);

  StartSim(sim, "sensor");
  auto fresh = OpenSim(sim);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(Exchange(*fresh, sensor::kCmdReadOffsets), Report{});
}

TEST_F(SimulatedDevices, SecondSimulatorOnALiveEntryIsRefused) {
  SimulatorProcess sim;
  StartSim(sim, "sensor");
  std::string output;
  EXPECT_EQ(SimulatorProcess::RunToEnd({"--dir", dir.Path(), "--name", "sensor"}, &output), 1);
  EXPECT_NE(output.find("already answers"), std::string::npos) << output;
  auto device = OpenSim(sim);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(Exchange(*device, sensor::kCmdReadOffsets), Report{}) << "the first one still serves";
  EXPECT_TRUE(sim.Running());
}

TEST_F(SimulatedDevices, AFileInTheWayIsNotRemoved) {
  std::ofstream(dir.File("sensor")) << "keep me\n";
  std::string output;
  EXPECT_EQ(SimulatorProcess::RunToEnd({"--dir", dir.Path()}, &output), 1);
  std::ifstream in(dir.File("sensor"));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "keep me");
}

TEST_F(SimulatedDevices, UsageErrorsEndWithStatusTwo) {
  std::string output;
  EXPECT_EQ(SimulatorProcess::RunToEnd({"--dir", dir.Path(), "--fault", "often"}, &output), 2);
  EXPECT_NE(output.find("--fault"), std::string::npos) << output;
  EXPECT_EQ(SimulatorProcess::RunToEnd({"--help"}, &output), 0);
  EXPECT_NE(output.find("--coefficients"), std::string::npos);
  EXPECT_NE(output.find("--shared-reports"), std::string::npos);
}

TEST_F(SimulatedDevices, CreatesItsDirectory) {
  SimulatorProcess sim;
  ASSERT_TRUE(sim.Start(dir.File("a/b"), "sensor")) << sim.Error();
  auto paths = MakeSimulatedPlatform(dir.File("a/b"))->ListPaths();
  EXPECT_EQ(paths, (std::vector<std::string>{sim.DevicePath()}));
}

}  // namespace
}  // namespace kestrova::platform
