// The simulator's pressure ramp and its compressed clock, from the command
// line to the true pressure it measures.
#include <gtest/gtest.h>

#include "tools/sim/sim_options.h"

namespace kestrova::sim {
namespace {

TEST(SimulatorRamp, OptionsShapeThePressureOnTheSimulatedClock) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    double seconds;  // simulated
    double pressure;
  } cases[] = {
      {"no ramp", {}, 7200, 1000},
      {"rising 2 hPa/h", {"--ramp", "2"}, 5400, 1003},
      {"falling", {"--ramp=-1.5"}, 7200, 997},
      {"rise then fall, before the turn", {"--ramp", "2", "--ramp-turn", "1.5,-1"}, 3600, 1002},
      {"rise then fall, after the turn", {"--ramp", "2", "--ramp-turn", "1.5,-1"}, 3 * 3600, 1001.5},
      {"steady then rising", {"--ramp-turn", "1,3"}, 2 * 3600, 1003},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{"--dir", "/d", "--pressure", "1000"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ParseResult parsed = ParseOptions(args, nullptr);
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_NEAR(SensorModel(parsed.options->model).TrueValuesAt(c.seconds).pressureHpa, c.pressure, 1e-9);
  }
}

TEST(SimulatorRamp, TimeScaleSpeedsUpTheMeasuredPressure) {
  ModelConfig config;
  config.values.pressureHpa = 1000;
  config.ramp.hpaPerHour = -3;
  config.timeScale = 1200;
  SensorModel model(config);
  // 4.5 real seconds are 1.5 simulated hours: 4.5 hPa lower.
  const sensor::Report command{0x00, 0x01, 0x84, 0x66, 0x02, 0, 0, 0, 0};
  ModelConfig still = config;
  still.values.pressureHpa = 995.5;
  still.ramp = {};
  still.timeScale = 1;
  EXPECT_EQ(model.Answer(command, 4.5), SensorModel(still).Answer(command, 0));
}

TEST(SimulatorRamp, BadValuesAreRefusedAndHelpShowsTheOptions) {
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--ramp", "fast"},
                                              {"--ramp-turn", "1.5"},
                                              {"--ramp-turn", "-1,2"},
                                              {"--ramp-turn", "1,x"},
                                              {"--time-scale", "0"},
                                              {"--time-scale", "-5"}}) {
    std::vector<std::string> args{"--dir", "/d"};
    args.insert(args.end(), bad.begin(), bad.end());
    EXPECT_FALSE(ParseOptions(args, nullptr).options) << bad[0] << " " << bad[1];
  }
  for (const char* option : {"--ramp ", "--ramp-turn ", "--time-scale "}) {
    EXPECT_NE(HelpText().find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace kestrova::sim
