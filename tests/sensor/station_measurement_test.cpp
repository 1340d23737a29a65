// The station's measurement against the simulated sensor process when the
// sensor's answers fall behind: a measurement is right or missing, never
// made from the answer to another command.
#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/answer_timings.h"
#include "platform/hid/hid_platforms.h"
#include "sensor/hid_unit.h"
#include "tests/support/sim_process.h"
#include "station/sensor/station_sensor.h"

namespace kestrova::station {
namespace {

using testing::AnswerTiming;
using testing::AnswerTimings;
using testing::SimulatorProcess;
using testing::TempDir;

TEST(StationMeasurement, LateAnswersAreNeverTakenForLaterOnes) {
  TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const auto platform = platform::MakeSimulatedPlatform(dir.Path());
  const std::string state = dir.File("offsets");

  for (const AnswerTiming& timing : AnswerTimings()) {
    SCOPED_TRACE(timing.name);
    std::ofstream(state) << testing::kStoredOffsetCodes;
    std::vector<std::string> args = timing.fault;
    args.insert(args.end(), {"--state", state, "--pressure", "1000", "--temperature", "20"});
    SimulatorProcess sim;
    ASSERT_TRUE(sim.Start(dir.Path(), "sensor", args)) << sim.Error();

    // As the main window opens the sensor: offsets, then coefficients.
    StationSensor station(sensor::HidAccess{platform.get(), {}});
    station.FindAndOpen();
    ASSERT_TRUE(station.IsOpen());
    station.ReadSensorOffsets();
    station.ReadSensorCoefficients();
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      const auto reading = station.ReadAveraged(2);
      if (timing.readingsExpected) ASSERT_TRUE(reading.has_value());
      if (reading) {
        EXPECT_NEAR(reading->pressure, 1000.0, 0.03) << "the true pressure, or no reading";
        EXPECT_NEAR(reading->temperature, 20.0, 0.01);
      }
      // Offsets read again meanwhile are the stored ones or stay as they were.
      station.ReadSensorOffsets();
      const sensor::SensorOffsets offsets = station.Offsets();
      if (timing.readingsExpected || offsets.pressure != 0 || offsets.temperature != 0) {
        EXPECT_EQ(offsets.pressure, 2.0);
        EXPECT_EQ(offsets.temperature, 1.0);
      }
    }
    station.Close();
  }
}

}  // namespace
}  // namespace kestrova::station

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
