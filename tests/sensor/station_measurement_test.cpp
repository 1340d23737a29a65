// The station's measurement against the simulated sensor process when the
// sensor's answers fall behind: a measurement is right or missing, never
// made from the answer to another command.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/hid/hid_platforms.h"
#include "sensor/hid_unit.h"
#include "station/sensor/station_sensor.h"
#include "tests/library/run_process.h"
#include "tests/support/answer_timings.h"
#include "tests/support/sim_process.h"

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

// The station and a program reading through the library in a loop on one
// sensor whose every answer reaches both, a few milliseconds after the
// command, as on a real device: neither ever takes the other's answer, and
// every station reading comes through (each exchange waits for the other
// program's at most a bounded time).
TEST(StationMeasurement, ASecondProgramReadingInALoopTakesNothingFromTheStation) {
  TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const auto platform = platform::MakeSimulatedPlatform(dir.Path());
  SimulatorProcess sim;
  ASSERT_TRUE(sim.Start(dir.Path(), "sensor",
                        {"--shared-reports", "--fault", "late:4", "--pressure", "1000", "--temperature", "20"}))
      << sim.Error();

  StationSensor station(sensor::HidAccess{platform.get(), {}});
  station.FindAndOpen();
  ASSERT_TRUE(station.IsOpen());
  station.ReadSensorCoefficients();

  std::atomic<bool> otherDone = false;
  testing::ProcessResult other;
  std::thread otherProgram([&] {
    other = testing::RunProcess({VINTARO_READ_BINARY, "--count", "120", "--interval", "0", "--oversampling", "3"},
                                {{"KESTROVA_SIM_DIR", dir.Path()}, {"VINTARO_NO_DIALOG", "1"}});
    otherDone = true;
  });
  int stationReadings = 0, stationMissing = 0;
  qint64 longestMs = 0;
  while (!otherDone) {
    QElapsedTimer took;
    took.start();
    const auto reading = station.ReadSensorOnce();
    longestMs = std::max(longestMs, took.elapsed());
    if (!reading) {
      ++stationMissing;
      continue;
    }
    ++stationReadings;
    EXPECT_NEAR(reading->pressure, 1000.0, 0.03);
    EXPECT_NEAR(reading->temperature, 20.0, 0.01);
  }
  otherProgram.join();
  station.Close();
  ::testing::Test::RecordProperty("station_readings", stationReadings);
  ::testing::Test::RecordProperty("longest_station_reading_ms", static_cast<int>(longestMs));

  EXPECT_EQ(stationMissing, 0) << "a station exchange waited past its bound";
  EXPECT_GT(stationReadings, 10) << "the station read while the other program did";
  EXPECT_EQ(other.exitCode, 0) << other.err;
  std::istringstream lines(other.out);
  int otherReadings = 0;
  for (std::string line; std::getline(lines, line);) {
    double pressure = 0, temperature = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf hPa %lf C", &pressure, &temperature), 2) << line;
    EXPECT_NEAR(pressure, 1000.0, 0.03) << line;
    EXPECT_NEAR(temperature, 20.0, 0.015) << line;
    ++otherReadings;
  }
  EXPECT_EQ(otherReadings, 120);
}

}  // namespace
}  // namespace kestrova::station

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
