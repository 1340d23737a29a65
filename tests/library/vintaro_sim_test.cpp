// The built library, loaded by file as a host program loads it, against the
// simulated sensor process.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>

#include "tests/library/vintaro_host.h"
#include "tests/support/answer_timings.h"
#include "tests/support/sim_process.h"

namespace kestrova::testing {
namespace {

// The code the simulator keeps in its state file for "pressure" or "temperature".
int StoredCode(const std::string& stateFile, const std::string& which) {
  std::ifstream in(stateFile);
  std::string line;
  const std::string key = which + "-code=";
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stoi(line.substr(key.size()));
  return -1;  // no file, or never written
}

class VintaroOnSim : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.Path().empty());
    setenv("KESTROVA_SIM_DIR", dir.Path().c_str(), 1);
    setenv("VINTARO_NO_DIALOG", "1", 1);
    ASSERT_TRUE(api.Load()) << api.error;
  }
  void StartSensor(std::vector<std::string> extra = {}, const std::string& name = "sensor") {
    SimulatorProcess& sim = name == "sensor" ? sensor : *others.emplace_back(new SimulatorProcess);
    extra.insert(extra.end(), {"--state", state});
    ASSERT_TRUE(sim.Start(dir.Path(), name, extra)) << sim.Error();
  }
  std::int32_t OpenHandle() {
    const std::int32_t handle = api.GetHandle();
    EXPECT_NE(handle, VINTARO_NO_DEVICE);
    return handle;
  }

  TempDir dir;
  TempDir stateDir;
  std::string state = stateDir.File("offsets");
  SimulatorProcess sensor;
  std::vector<std::unique_ptr<SimulatorProcess>> others;
  VintaroApi api;
};

TEST_F(VintaroOnSim, NoSensorGivesMinusOneAndTouchesNothing) {
  ASSERT_EQ(api.GetHandle(), VINTARO_NO_DEVICE);
  double pressure = 1.5, temperature = 2.5;
  api.GetPressureAndTemperature(VINTARO_NO_DEVICE, 2, &pressure, &temperature);
  api.GetOffsets(VINTARO_NO_DEVICE, &pressure, &temperature);
  EXPECT_EQ(pressure, 1.5);
  EXPECT_EQ(temperature, 2.5);
  api.Close(VINTARO_NO_DEVICE);

  StderrCapture err;
  api.SetOffsets(VINTARO_NO_DEVICE, 1.0, 1.0);
  EXPECT_EQ(err.Text(), "No device: Can not set offset\n");
}

TEST_F(VintaroOnSim, SetOffsetsRangeAndCodes) {
  StartSensor();
  const std::int32_t handle = OpenHandle();
  const std::string range = "Error: Value must be between -7.9 and +8\n";
  const struct Case {
    const char* name;
    double pressure, temperature;
    std::string notice;
    int pressureCode, temperatureCode;  // stored in the sensor afterwards
    double readPressure, readTemperature;
  } cases[] = {
      {"pressure above 8", 8.5, 0, range, 8, 4, 0.5, 0.25},
      {"temperature -8", 0, -8, range, 8, 4, 0.5, 0.25},
      {"the double -7.9 is below the bound", -7.9, 0, range, 8, 4, 0.5, 0.25},
      {"-7.875 is accepted as 0x82", -7.875, 0, "", 0x82, 0x00, -7.875, 0},
      {"1.03 and -0.5 send 0x10 and 0xF8", 1.03, -0.5, "", 0x10, 0xF8, 1.0, -0.5},
      {"+8 is code 0x80", 8, 0.09375, "", 0x80, 0x02, 8.0, 0.125},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    api.SetOffsets(handle, 0.5, 0.25);  // codes 8 and 4 before each row
    ASSERT_EQ(StoredCode(state, "pressure"), 8);

    StderrCapture err;
    api.SetOffsets(handle, c.pressure, c.temperature);
    EXPECT_EQ(err.Text(), c.notice);
    EXPECT_EQ(StoredCode(state, "pressure"), c.pressureCode);
    EXPECT_EQ(StoredCode(state, "temperature"), c.temperatureCode);

    double p = NAN, t = NAN;
    api.GetOffsets(handle, &p, &t);
    EXPECT_EQ(p, c.readPressure);
    EXPECT_EQ(t, c.readTemperature);
  }
  api.Close(handle);
}

TEST_F(VintaroOnSim, ReadingsIncludeNewOffsetsAtOnce) {
  StartSensor({"--pressure", "1002.5", "--temperature", "21.5"});
  const std::int32_t handle = OpenHandle();
  api.SetOffsets(handle, 0, 0);
  for (std::uint8_t oversampling : {0, 1, 2, 3}) {
    SCOPED_TRACE(int{oversampling});
    api.SetOffsets(handle, 0, 0);
    double p0 = NAN, t0 = NAN;
    api.GetPressureAndTemperature(handle, oversampling, &p0, &t0);
    EXPECT_NEAR(p0, 1002.5, 0.05) << "the true pressure within the chip's resolution";
    EXPECT_NEAR(t0, 21.5, 0.05);

    api.SetOffsets(handle, -2.5, 1.25);
    double p1 = NAN, t1 = NAN;
    api.GetPressureAndTemperature(handle, oversampling, &p1, &t1);
    EXPECT_DOUBLE_EQ(p1, p0 - 2.5) << "without a call to VintaroGetOffsets";
    EXPECT_DOUBLE_EQ(t1, t0 + 1.25);
  }
  api.Close(handle);
}

TEST_F(VintaroOnSim, FirstDeviceWithEitherIdIsTaken) {
  const struct Case {
    const char* name;
    const char* vid;
    const char* pid;
    double expectedPressure;  // the first device says 900 hPa, the sensor 1000
  } cases[] = {
      {"vendor-only decoy listed first", "0x0C45", "0x1234", 900},
      {"product-only decoy listed first", "0x1234", "0x7405", 900},
      {"unrelated device listed first", "0x046D", "0xC077", 1000},
  };
  StartSensor({"--pressure", "1000"}, "sensor");  // "sensor" lists after "a-first"
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatorProcess first;
    ASSERT_TRUE(first.Start(dir.Path(), "a-first", {"--vid", c.vid, "--pid", c.pid, "--pressure", "900"}))
        << first.Error();
    const std::int32_t handle = OpenHandle();
    double pressure = NAN, temperature = NAN;
    api.GetPressureAndTemperature(handle, 3, &pressure, &temperature);
    EXPECT_NEAR(pressure, c.expectedPressure, 0.1);
    api.Close(handle);
  }
}

TEST_F(VintaroOnSim, OffsetsWrittenAreWhatALaterOpenReads) {
  StartSensor();
  const std::int32_t writer = OpenHandle();
  api.SetOffsets(writer, 1.5, -2.0);
  api.Close(writer);

  // A later open reads the offsets from the sensor itself.
  const auto readBack = [&]() {
    double p = NAN, t = NAN;
    const std::int32_t handle = OpenHandle();
    api.GetOffsets(handle, &p, &t);
    api.Close(handle);
    return std::make_pair(p, t);
  };
  EXPECT_EQ(readBack(), std::make_pair(1.5, -2.0));

  // Unplugged and plugged in again: the sensor keeps its offsets.
  const std::int32_t beforeRestart = OpenHandle();
  sensor.Stop();
  StartSensor();
  double pressure = 7.0, temperature = 8.0;
  api.GetPressureAndTemperature(beforeRestart, 0, &pressure, &temperature);
  EXPECT_EQ(pressure, 7.0) << "a handle to the unplugged device gives no stale reading";
  EXPECT_EQ(temperature, 8.0);
  api.Close(beforeRestart);
  EXPECT_EQ(readBack(), std::make_pair(1.5, -2.0));
}

TEST_F(VintaroOnSim, StaleAndMadeUpHandlesAreRefused) {
  StartSensor();
  const std::int32_t handle = OpenHandle();
  api.SetOffsets(handle, 0.5, 0.5);
  api.Close(handle);

  // A pipe of the host's own: no handle value may reach it.
  int host[2];
  ASSERT_EQ(pipe2(host, O_NONBLOCK | O_CLOEXEC), 0);
  for (std::int32_t stale : {handle, host[0], host[1], 0, -2, INT32_MAX, INT32_MIN}) {
    SCOPED_TRACE(stale);
    double pressure = 3.0, temperature = 4.0;
    api.GetPressureAndTemperature(stale, 2, &pressure, &temperature);
    api.GetOffsets(stale, &pressure, &temperature);
    EXPECT_EQ(pressure, 3.0);
    EXPECT_EQ(temperature, 4.0);
    StderrCapture err;
    api.SetOffsets(stale, 2.0, 2.0);
    EXPECT_EQ(err.Text(), "No device: Can not set offset\n");
    api.Close(stale);
  }
  char byte;
  EXPECT_EQ(read(host[0], &byte, 1), -1) << "nothing was written into the host's pipe";
  EXPECT_EQ(write(host[1], "x", 1), 1) << "the host's pipe is still open";
  close(host[0]);
  close(host[1]);
  EXPECT_EQ(StoredCode(state, "pressure"), 8) << "the sensor kept its offsets";
}

TEST_F(VintaroOnSim, FaultySensorGivesNoReading) {
  const struct Case {
    const char* name;
    const char* fault;
  } cases[] = {
      {"never answers", "silent"},
      {"answers after the read timeout", "late"},
      {"all-zero coefficients", "zero-coefficients"},
      {"unplugged after opening", "drop:4"},
      {"unplugged between temperature and pressure", "drop:5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sensor.Stop();
    StartSensor({"--fault", c.fault});
    const std::int32_t handle = api.GetHandle();
    ASSERT_NE(handle, VINTARO_NO_DEVICE) << "the device was found and opened";
    double pressure = 5.0, temperature = 6.0;
    api.GetPressureAndTemperature(handle, 1, &pressure, &temperature);
    EXPECT_EQ(pressure, 5.0);
    EXPECT_EQ(temperature, 6.0);
    api.Close(handle);
  }
}

TEST_F(VintaroOnSim, LateAnswersAreNeverTakenForLaterOnes) {
  for (const AnswerTiming& timing : AnswerTimings()) {
    SCOPED_TRACE(timing.name);
    sensor.Stop();
    std::ofstream(state) << kStoredOffsetCodes;
    std::vector<std::string> args = timing.fault;
    args.insert(args.end(), {"--pressure", "1000", "--temperature", "20"});
    StartSensor(args);
    const std::int32_t handle = api.GetHandle();
    ASSERT_NE(handle, VINTARO_NO_DEVICE);
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      double p = NAN, t = NAN;
      api.GetOffsets(handle, &p, &t);
      if (timing.readingsExpected || !std::isnan(p) || !std::isnan(t)) {
        EXPECT_EQ(p, 2.0) << "the stored offsets, or nothing";
        EXPECT_EQ(t, 1.0);
      }
      double pressure = NAN, temperature = NAN;
      api.GetPressureAndTemperature(handle, static_cast<std::uint8_t>(round), &pressure, &temperature);
      if (timing.readingsExpected || !std::isnan(pressure) || !std::isnan(temperature)) {
        EXPECT_NEAR(pressure, 1002.0, 0.05) << "the true pressure plus its offset, or nothing";
        EXPECT_NEAR(temperature, 21.0, 0.02);
      }
    }
    api.Close(handle);
  }
}

TEST_F(VintaroOnSim, EachHandleReadsWithItsOwnDevicesCalibration) {
  TempDir states;
  const std::string stateA = states.File("a"), stateB = states.File("b");
  std::ofstream(stateA) << "pressure-code=0\ntemperature-code=0\n";
  std::ofstream(stateB) << "pressure-code=16\ntemperature-code=248\n";  // +1.0, -0.5
  SimulatorProcess a, b;
  // B has a calibration of its own and is opened first; A is listed before it.
  ASSERT_TRUE(b.Start(dir.Path(), "b-sensor",
                      {"--state", stateB, "--pressure", "900", "--temperature", "30", "--coefficients",
                       "7911,-934,-14306,31567,25671,18974,5498,46,-32768,-11075,2432"}))
      << b.Error();
  const std::int32_t handleB = OpenHandle();
  ASSERT_TRUE(a.Start(dir.Path(), "a-sensor", {"--state", stateA, "--pressure", "1000", "--temperature", "20"}))
      << a.Error();
  const std::int32_t handleA = OpenHandle();

  const struct {
    std::int32_t handle;
    double pressure, temperature;  // true value plus the device's offset
    double pressureOffset, temperatureOffset;
  } sensors[] = {{handleB, 901.0, 29.5, 1.0, -0.5}, {handleA, 1000.0, 20.0, 0.0, 0.0}};
  for (int round = 0; round < 2; ++round) {
    for (const auto& s : sensors) {
      SCOPED_TRACE(s.handle);
      double pressure = NAN, temperature = NAN;
      api.GetPressureAndTemperature(s.handle, 3, &pressure, &temperature);
      EXPECT_NEAR(pressure, s.pressure, 0.05);
      EXPECT_NEAR(temperature, s.temperature, 0.02);
      double p = NAN, t = NAN;
      api.GetOffsets(s.handle, &p, &t);
      EXPECT_EQ(p, s.pressureOffset);
      EXPECT_EQ(t, s.temperatureOffset);
    }
  }
  // Offsets set through one handle stay with that device.
  api.SetOffsets(handleA, 0.5, 0.25);
  double pressure = NAN, temperature = NAN;
  api.GetPressureAndTemperature(handleB, 3, &pressure, &temperature);
  EXPECT_NEAR(pressure, 901.0, 0.05);
  EXPECT_NEAR(temperature, 29.5, 0.02);
  api.Close(handleA);
  api.Close(handleB);
}

}  // namespace
}  // namespace kestrova::testing
