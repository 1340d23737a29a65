// The tendency from the simulated sensor: one simulator per WMO
// characteristic, each with its pressure ramp on a clock that runs 1200
// times as fast, read through the sensor layer as the station reads it, so
// that 3 hours of weather pass in seconds and each code 0 to 8 comes out once.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "barometry/tendency.h"
#include "platform/hid/hid_platforms.h"
#include "sensor/hid_unit.h"
#include "sensor/protocol.h"
#include "tests/support/sim_process.h"

namespace kestrova::barometry {
namespace {

using Clock = std::chrono::steady_clock;
using testing::SimulatorProcess;
using testing::TempDir;

constexpr double kTimeScale = 1200;  // simulated seconds per real second
// Simulated: the 3-hour window and half an hour before it, time enough for
// the simulators to start and be read a first time, however busy the machine.
constexpr double kRunHours = 3.5;
constexpr double kTurnHours = kRunHours - 1.5;
constexpr std::int64_t kT0 = 1'700'000'000'000;

struct Ramp {
  int code;            // the WMO characteristic it must give
  double first, then;  // hPa per hour before and after the turn
};

// Each half of the window lasts 1.5 hours: hPa per hour x 1.5 is its change.
constexpr Ramp kRamps[] = {
    {0, 2, -1},                   // up 3, down 1.5: increasing then decreasing, higher
    {1, 2, 0},                    // increasing then steady
    {2, 1.5, 1.5},                // increasing
    {3, -1, 2},                   // decreasing then increasing, higher
    {4, 0, 0},                    // steady
    {5, -2, 1},                   // decreasing then increasing, lower
    {6, -2, 0},                   // decreasing then steady
    {7, -1.5, -1.5}, {8, 1, -2},  // increasing then decreasing, lower
};

struct Simulated {
  SimulatorProcess process;
  Clock::time_point start;
  int handle = sensor::kInvalidHandle;
  std::shared_ptr<sensor::HidDevice> device;
  sensor::SensorSession session{sensor::StationProfile(), sensor::PlainWait};
  TendencyTracker tracker;
  bool done = false;
};

std::string Number(double v) { return std::to_string(v); }

TEST(TendencyFromSimulator, EachCharacteristicFromItsRamp) {
  TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  auto platform = platform::MakeSimulatedPlatform(dir.Path());
  sensor::SetHidPlatform(platform.get());

  std::vector<std::unique_ptr<Simulated>> sims;
  for (const Ramp& r : kRamps) {
    auto& s = *sims.emplace_back(std::make_unique<Simulated>());
    const std::string name = "code" + std::to_string(r.code);
    ASSERT_TRUE(s.process.Start(dir.Path(), name,
                                {"--pressure", "1012", "--time-scale", Number(kTimeScale), "--ramp", Number(r.first),
                                 "--ramp-turn", Number(kTurnHours) + "," + Number(r.then)}))
        << s.process.Error();
    s.start = Clock::now();
    s.handle = sensor::OpenSensor(s.process.DevicePath());
    ASSERT_NE(s.handle, sensor::kInvalidHandle) << name;
    s.device = sensor::DeviceForHandle(s.handle);
    ASSERT_EQ(s.session.ReadCoefficients(*s.device), sensor::ExchangeStatus::Ok) << name;
  }

  // Read each in turn until it has run its hours (so that its window's
  // middle is where its ramp turns). A reading is taken at the middle of its
  // exchange, on that simulator's clock.
  auto simulatedSeconds = [](const Simulated& s, Clock::time_point at) {
    return std::chrono::duration<double>(at - s.start).count() * kTimeScale;
  };
  for (bool done = false; !done;) {
    done = true;
    for (auto& sim : sims) {
      Simulated& s = *sim;
      if (s.done) continue;
      const Clock::time_point before = Clock::now();
      const auto reading = s.session.ReadCompensated(*s.device, sensor::kStationOversampling);
      const Clock::time_point after = Clock::now();
      ASSERT_TRUE(reading.has_value());
      const double seconds = simulatedSeconds(s, before + (after - before) / 2);
      s.tracker.Add(kT0 + std::llround(seconds * 1000), reading->PressureHpa());
      s.done = seconds >= kRunHours * 3600;
      done = done && s.done;
    }
  }

  for (std::size_t i = 0; i < sims.size(); ++i) {
    const Ramp& r = kRamps[i];
    SCOPED_TRACE(::testing::Message() << "code " << r.code << ": " << r.first << " then " << r.then << " hPa/h");
    const Tendency t = sims[i]->tracker.Current();
    ASSERT_TRUE(t.known);
    EXPECT_EQ(t.characteristic, r.code) << "change " << t.changeHpa << ", net " << t.netChangeHpa;
    // The last reading comes up to one round of readings after the run's
    // end, which moves the window's middle off the turn a little.
    EXPECT_NEAR(t.netChangeHpa, 1.5 * (r.first + r.then), 0.4);
    sensor::CloseSensor(sims[i]->handle);
  }
  sensor::SetHidPlatform(nullptr);
}

}  // namespace
}  // namespace kestrova::barometry
