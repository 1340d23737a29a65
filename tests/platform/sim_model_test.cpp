// The simulated sensor without its process: the inverted compensation, the
// drift, the command line and the offset state file.

#include "tools/sim/sim_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "sensor/compensation.h"
#include "tests/support/sim_process.h"
#include "tools/sim/sim_options.h"
#include "tools/sim/sim_state.h"

namespace kestrova::sim {
namespace {

// Another plausible chip, so that the inversion is not tuned to one set.
SensorCoefficients OtherChip() {
  // A second set of coefficients for the same tests; MB takes the lowest 16-bit signed value,
  // -32768, so the extreme end of that field is covered as well.
  SensorCoefficients c;
  c.AC1 = 7911;
  c.AC2 = -934;
  c.AC3 = -14306;
  c.AC4 = 31567;
  c.AC5 = 25671;
  c.AC6 = 18974;
  c.B1 = 5498;
  c.B2 = 46;
  c.MB = -32768;
  c.MC = -11075;
  c.MD = 2432;
  return c;
}

// Passes a raw pressure of 0 at oversampling 0; only the temperature of the result is read, so the
// pressure inputs do not matter here.
double TemperatureOf(const SensorCoefficients& c, std::uint16_t ut) {
  return sensor::CompensateReading(c, ut, 0, 0)->TemperatureC();
}

// The pressure depends on ut as well as up, so callers pass the same ut that the raw pressure was
// derived from.
double PressureOf(const SensorCoefficients& c, std::uint16_t ut, std::uint32_t up, int oss) {
  return sensor::CompensateReading(c, ut, up, oss)->PressureHpa();
}

// For true values across the chip's range, at every oversampling: the raw
// values read back as the true values within the chip's resolution, and no
// neighbouring raw value would come nearer.
TEST(SimInversion, RawValuesReadBackAsTheTrueValues) {
  // The name only labels the trace, so a failure shows which coefficient set it came from.
  struct Chip {
    const char* name;
    SensorCoefficients c;
  };
  const Chip chips[] = {{"default chip", DefaultCoefficients()}, {"other chip", OtherChip()}};
  // The list covers both ends, -40 and 85, plus fractional values that fall between raw steps, so
  // the inversion has to round rather than hit exact codes.
  const double temperatures[] = {-40.0, -12.3, 0.0, 15.05, 20.0, 37.77, 85.0};
  const double pressures[] = {300.0, 699.64, 950.5, 1013.25, 1100.0};
  for (const Chip& chip : chips) {
    for (double t : temperatures) {
      for (double p : pressures) {
        for (int oss = 0; oss <= 3; ++oss) {
          std::ostringstream where;
          where << chip.name << ", " << t << " C, " << p << " hPa, oversampling " << oss;
          SCOPED_TRACE(where.str());
          // The raw pressure is derived from this ut rather than chosen on its own, because the
          // compensated pressure depends on the temperature reading taken with it.
          const std::uint16_t ut = RawTemperatureFor(chip.c, t);
          const std::uint32_t up = RawPressureFor(chip.c, ut, p, oss);
          // The raw pressure must fit in 16 + oss bits; at oversampling 3, for example, it must
          // stay below 1 << 19 = 524288.
          ASSERT_LT(up, 1u << (16 + oss));
          // Packing the raw value into report bytes and unpacking it must give the same number
          // back at every oversampling.
          EXPECT_EQ(sensor::DecodeUp(EncodeUp(up, oss), oss), up);

          const auto r = sensor::CompensateReading(chip.c, ut, up, oss);
          ASSERT_TRUE(r.has_value());
          EXPECT_NEAR(r->TemperatureC(), t, 0.02);
          // The bound is looser at oversampling 0 because its 16-bit raw value has the coarsest
          // step per count.
          EXPECT_NEAR(r->PressureHpa(), p, oss == 0 ? 0.03 : 0.02);

          // Being within tolerance is not enough: the raw code one below and one above must never
          // land nearer the true value, so the inversion must pick the nearest code.
          const double te = std::fabs(r->TemperatureC() - t);
          EXPECT_LE(te, std::fabs(TemperatureOf(chip.c, ut - 1) - t));
          EXPECT_LE(te, std::fabs(TemperatureOf(chip.c, ut + 1) - t));
          const double pe = std::fabs(r->PressureHpa() - p);
          EXPECT_LE(pe, std::fabs(PressureOf(chip.c, ut, up - 1, oss) - p));
          EXPECT_LE(pe, std::fabs(PressureOf(chip.c, ut, up + 1, oss) - p));
        }
      }
    }
  }
}

TEST(SimInversion, TemperatureComesFromThePhysicalBranch) {
  // Below the pole of X1 + MD other UT values can give the same B5 (the
  // 16-bit wrap), but a real chip never reads them.
  for (const SensorCoefficients& c : {DefaultCoefficients(), OtherChip()}) {
    // Solving (UT - AC6) * AC5 / 32768 + MD = 0 for UT gives the pole; for OtherChip that is 18974
    // - 2432 * 32768 / 25671 ≈ 18974 - 3104.35 ≈ 15869.65.
    const double pole = c.AC6 - c.MD * 32768.0 / c.AC5;
    for (double t : {-40.0, -30.0, 0.0, 25.0, 85.0}) {
      SCOPED_TRACE(::testing::Message() << "AC1 " << c.AC1 << ", " << t << " C");
      // Every raw temperature must lie above the pole, on the branch a real chip reads, even where
      // a value below it would compensate to the same B5.
      EXPECT_GT(RawTemperatureFor(c, t), pole);
    }
  }
}

TEST(SimInversion, FarOffPressuresGiveTheNearestTheChipCanExpress) {
  const SensorCoefficients c = DefaultCoefficients();
  const std::uint16_t ut = RawTemperatureFor(c, 20.0);
  // 5000 hPa is above anything the chip can report, and -500 and -5 are below it, so no raw value
  // reaches these targets exactly.
  for (double target : {5000.0, -500.0, -5.0}) {
    for (int oss = 0; oss <= 3; ++oss) {
      SCOPED_TRACE(::testing::Message() << target << " hPa, oversampling " << oss);
      // Starts at infinity so the first raw value tried always sets the nearest distance.
      double nearest = INFINITY;
      // Tries every raw value the oversampling allows, up to 524288 at oversampling 3, to find the
      // true best.
      for (std::uint32_t up = 0; up < (1u << (16 + oss)); ++up) {
        nearest = std::min(nearest, std::fabs(PressureOf(c, ut, up, oss) - target));
      }
      // An exact comparison is valid because both sides come from the same PressureOf calculation
      // on the same inputs.
      EXPECT_EQ(std::fabs(PressureOf(c, ut, RawPressureFor(c, ut, target, oss), oss) - target), nearest);
    }
  }
}

TEST(SimModel, DriftSwingsAroundTheSetValues) {
  ModelConfig config;
  config.values = {10.0, 1000.0};
  config.drift = 2.0;
  const SensorModel model(config);
  // At time 0 the drift adds nothing, so both values equal the set values exactly.
  EXPECT_EQ(model.TrueValuesAt(0).pressureHpa, 1000.0);
  EXPECT_EQ(model.TrueValuesAt(0).temperatureC, 10.0);
  // A quarter of the pressure period gives the full +2 hPa swing, and three quarters of the
  // temperature period gives -2 C, which matches a sine that starts at the set value.
  EXPECT_NEAR(model.TrueValuesAt(kPressureDriftPeriodS / 4).pressureHpa, 1002.0, 1e-9);
  EXPECT_NEAR(model.TrueValuesAt(kTemperatureDriftPeriodS * 3 / 4).temperatureC, 8.0, 1e-9);
  // Samples an hour at an uneven 7.3 s step; neither value may leave the set value by more than
  // the drift amplitude.
  for (double t = 0; t < 3600; t += 7.3) {
    const TrueValues v = model.TrueValuesAt(t);
    ASSERT_LE(std::fabs(v.pressureHpa - 1000.0), 2.0 + 1e-9) << t;
    ASSERT_LE(std::fabs(v.temperatureC - 10.0), 2.0 + 1e-9) << t;
  }
  // With a drift of 0, the set value holds at any time.
  config.drift = 0.0;
  EXPECT_EQ(SensorModel(config).TrueValuesAt(123.0).pressureHpa, 1000.0);
}

TEST(SimModel, OversamplingAboveThreeIsAnsweredAsThree) {
  SensorModel model{ModelConfig{}};
  // Byte 4 of the command carries the oversampling; it is 3 here and 7 after the change, and the
  // two answers must match.
  Report command{0x00, 0x01, 0x84, 0x66, 0x03, 0, 0, 0, 0};
  const Report three = model.Answer(command, 0);
  command[4] = 0x07;
  EXPECT_EQ(model.Answer(command, 0), three);
}

// Each row is one command line; `error` is empty for a valid one.
TEST(SimOptions, CommandLines) {
  // check runs only for valid rows; the invalid rows pass nullptr and only need a non-empty error.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* envDir;
    bool valid;
    std::function<void(const Options&)> check;
  };
  // The invalid rows cover trailing text after a number, a doubled sign such as --5, ten values or
  // eleven values plus a trailing empty one, values outside the 16-bit signed or unsigned range,
  // and a 127-character string.
  const Case cases[] = {
      {"defaults from the environment",
       {},
       "/tmp/simdir",
       true,
       [](const Options& o) {
         // With no --dir option, the directory comes from the environment value passed as envDir.
         EXPECT_EQ(o.dir, "/tmp/simdir");
         EXPECT_EQ(o.name, "sensor");
         EXPECT_EQ(o.info.vendorId, 0x0C45);
         EXPECT_EQ(o.info.productId, 0x7405);
         EXPECT_EQ(o.info.versionNumber, 0x0100);
         EXPECT_EQ(o.model.values.pressureHpa, 1013.25);
         EXPECT_EQ(o.model.values.temperatureC, 20.0);
         EXPECT_EQ(o.fault, Fault::None);
         EXPECT_FALSE(o.model.raw.has_value());
         EXPECT_FALSE(o.sharedReports);
       }},
      {"--dir wins over the environment",
       {"--dir", "/a"},
       "/b",
       true,
       [](const Options& o) { EXPECT_EQ(o.dir, "/a"); }},
      {"hexadecimal and decimal IDs, = form",
       {"--dir=/d", "--vid=0x1234", "--pid", "4660", "--version", "0X0203"},
       nullptr,
       true,
       [](const Options& o) {
         // The decimal 4660 is the same number as 0x1234, and an upper-case 0X prefix is accepted
         // too.
         EXPECT_EQ(o.info.vendorId, 0x1234);
         EXPECT_EQ(o.info.productId, 4660);
         EXPECT_EQ(o.info.versionNumber, 0x0203);
       }},
      {"values and strings",
       {"--dir", "/d", "--pressure", "987.5", "--temperature", "-3.25", "--drift", "1.5", "--manufacturer", "Météo",
        "--product", "", "--serial", "S 1"},
       nullptr,
       true,
       [](const Options& o) {
         EXPECT_EQ(o.model.values.pressureHpa, 987.5);
         EXPECT_EQ(o.model.values.temperatureC, -3.25);
         EXPECT_EQ(o.model.drift, 1.5);
         // Non-ASCII text, an empty string and inner spaces are all kept as given.
         EXPECT_EQ(o.info.manufacturer, "Météo");
         EXPECT_EQ(o.info.product, "");
         EXPECT_EQ(o.info.serialNumber, "S 1");
       }},
      {"coefficients in order",
       {"--dir", "/d", "--coefficients", "1,-2,3,65535,5,6,-7,8,-32768,10,32767"},
       nullptr,
       true,
       [](const Options& o) {
         // The eleven values fill AC1 to MD in order; AC4 accepts 65535 while the signed fields
         // accept -32768 and 32767.
         const SensorCoefficients& c = o.model.coefficients;
         EXPECT_EQ(c.AC1, 1);
         EXPECT_EQ(c.AC2, -2);
         EXPECT_EQ(c.AC3, 3);
         EXPECT_EQ(c.AC4, 65535);
         EXPECT_EQ(c.AC5, 5);
         EXPECT_EQ(c.AC6, 6);
         EXPECT_EQ(c.B1, -7);
         EXPECT_EQ(c.B2, 8);
         EXPECT_EQ(c.MB, -32768);
         EXPECT_EQ(c.MC, 10);
         EXPECT_EQ(c.MD, 32767);
       }},
      {"fixed raw values",
       {"--dir", "/d", "--raw", "27898,0x5D2300"},
       nullptr,
       true,
       [](const Options& o) {
         ASSERT_TRUE(o.model.raw.has_value());
         // The pressure part is a 24-bit value, so 0x5D2300 fits and 0x1000000 is refused.
         EXPECT_EQ(o.model.raw->ut, 27898);
         EXPECT_EQ(o.model.raw->p24, 0x5D2300u);
       }},
      {"fault late with its delay",
       {"--dir", "/d", "--fault", "late:200"},
       nullptr,
       true,
       [](const Options& o) {
         EXPECT_EQ(o.fault, Fault::Late);
         EXPECT_EQ(o.lateMs, 200);
       }},
      {"fault late",
       {"--dir", "/d", "--fault", "late"},
       nullptr,
       true,
       [](const Options& o) {
         // A bare late takes the default delay, and 0 reports are answered on time before the
         // delays start.
         EXPECT_EQ(o.lateMs, kDefaultLateMs);
         EXPECT_EQ(o.lateAfter, 0);
       }},
      {"fault late after reports on time",
       {"--dir", "/d", "--fault", "late:600:4"},
       nullptr,
       true,
       [](const Options& o) {
         // The second number gives the count of reports answered on time before the delays start.
         EXPECT_EQ(o.lateMs, 600);
         EXPECT_EQ(o.lateAfter, 4);
       }},
      {"fault late with a bad count", {"--dir", "/d", "--fault", "late:600:x"}, nullptr, false, nullptr},
      {"fault drop",
       {"--dir", "/d", "--fault", "drop:3"},
       nullptr,
       true,
       [](const Options& o) {
         EXPECT_EQ(o.fault, Fault::Drop);
         EXPECT_EQ(o.dropAfter, 3);
       }},
      {"fault zero coefficients",
       {"--dir", "/d", "--fault", "zero-coefficients"},
       nullptr,
       true,
       [](const Options& o) { EXPECT_TRUE(o.model.zeroCoefficients); }},
      {"help needs no directory", {"--help"}, nullptr, true, [](const Options& o) { EXPECT_TRUE(o.help); }},
      {"shared reports, a switch without a value",
       {"--dir", "/d", "--shared-reports", "--pressure", "990"},
       nullptr,
       true,
       [](const Options& o) {
         // The switch takes no value, so the next argument is parsed as an option of its own.
         EXPECT_TRUE(o.sharedReports);
         EXPECT_EQ(o.model.values.pressureHpa, 990);
       }},

      {"no directory at all", {}, nullptr, false, nullptr},
      {"empty environment directory", {}, "", false, nullptr},
      {"unknown option", {"--dir", "/d", "--colour", "red"}, nullptr, false, nullptr},
      {"missing value", {"--dir", "/d", "--pressure"}, nullptr, false, nullptr},
      {"pressure not a number", {"--dir", "/d", "--pressure", "high"}, nullptr, false, nullptr},
      {"pressure with trailing text", {"--dir", "/d", "--pressure", "1013hPa"}, nullptr, false, nullptr},
      {"negative drift", {"--dir", "/d", "--drift", "-1"}, nullptr, false, nullptr},
      {"vendor ID above 16 bits", {"--dir", "/d", "--vid", "0x10000"}, nullptr, false, nullptr},
      {"doubled sign", {"--dir", "/d", "--vid", "--5"}, nullptr, false, nullptr},
      {"ten coefficients", {"--dir", "/d", "--coefficients", "1,2,3,4,5,6,7,8,9,10"}, nullptr, false, nullptr},
      {"twelve coefficients", {"--dir", "/d", "--coefficients", "1,2,3,4,5,6,7,8,9,10,11,"}, nullptr, false, nullptr},
      {"negative unsigned coefficient",
       {"--dir", "/d", "--coefficients", "1,2,3,-4,5,6,7,8,9,10,11"},
       nullptr,
       false,
       nullptr},
      {"signed coefficient too large",
       {"--dir", "/d", "--coefficients", "32768,2,3,4,5,6,7,8,9,10,11"},
       nullptr,
       false,
       nullptr},
      {"raw pressure above 24 bits", {"--dir", "/d", "--raw", "1,0x1000000"}, nullptr, false, nullptr},
      {"raw with one value", {"--dir", "/d", "--raw", "1"}, nullptr, false, nullptr},
      {"unknown fault", {"--dir", "/d", "--fault", "sometimes"}, nullptr, false, nullptr},
      {"drop without a count", {"--dir", "/d", "--fault", "drop:"}, nullptr, false, nullptr},
      {"name with a slash", {"--dir", "/d", "--name", "a/b"}, nullptr, false, nullptr},
      {"hidden name", {"--dir", "/d", "--name", ".sensor"}, nullptr, false, nullptr},
      {"string too long for the device", {"--dir", "/d", "--serial", std::string(127, 'x')}, nullptr, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParseResult r = ParseOptions(c.args, c.envDir);
    // On a mismatch the parser's error is printed to explain why.
    ASSERT_EQ(r.options.has_value(), c.valid) << r.error;
    if (c.valid) {
      c.check(*r.options);
    } else {
      EXPECT_FALSE(r.error.empty());
    }
  }
}

// The help text must name every option, each fault kind and the environment variable.
TEST(SimOptions, HelpExplainsEveryOption) {
  const std::string help = HelpText();
  for (const char* option :
       {"--dir",     "--name",         "--pressure", "--temperature", "--drift",           "--vid",           "--pid",
        "--version", "--manufacturer", "--product",  "--serial",      "--state",           "--coefficients",  "--raw",
        "--fault",   "silent",         "late",       "drop:N",        "zero-coefficients", "KESTROVA_SIM_DIR"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

// Each test gets a fresh temporary directory; the offsets file is not created until a test writes
// it.
class SimState : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::string file = dir.File("offsets");
  std::string error;

  // Replaces the whole file each time, so the loop below tests each text on its own.
  void WriteText(const std::string& text) { std::ofstream(file) << text; }
};

TEST_F(SimState, MissingFileMeansZeroOffsets) {
  // A file that does not exist is not an error; it means both offset codes are 0.
  auto codes = LoadOffsetState(file, error);
  ASSERT_TRUE(codes.has_value()) << error;
  EXPECT_EQ(*codes, (OffsetCodes{0, 0}));
}

TEST_F(SimState, SavedOffsetsLoadAgainAndLeaveNoTemporaryFile) {
  ASSERT_TRUE(SaveOffsetState(file, {0x10, 0xF0}, error)) << error;
  // The second save replaces the first, so only the later codes may load back.
  ASSERT_TRUE(SaveOffsetState(file, {0x80, 0x81}, error)) << error;
  auto codes = LoadOffsetState(file, error);
  ASSERT_TRUE(codes.has_value()) << error;
  EXPECT_EQ(*codes, (OffsetCodes{0x80, 0x81}));
  // Only the state file may remain in the folder, with no temporary file left over from either
  // save.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST_F(SimState, BrokenFilesAreRefused) {
  // The refused texts are a code above the byte range, a code that is not a number, an unknown
  // key, a line without =, and an empty value.
  const char* texts[] = {"pressure-code=256\n", "pressure-code=ten\n", "temperature=3\n", "garbage\n",
                         "pressure-code=\n"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    WriteText(text);
    error.clear();
    EXPECT_FALSE(LoadOffsetState(file, error).has_value());
    // Each error message must name the file it came from.
    EXPECT_NE(error.find(file), std::string::npos);
  }
  // Comment lines, blank lines and CRLF endings are accepted, and a key that is absent keeps its
  // 0.
  WriteText("# comment\r\n\ntemperature-code=255\r\n");
  auto codes = LoadOffsetState(file, error);
  ASSERT_TRUE(codes.has_value()) << error;
  EXPECT_EQ(*codes, (OffsetCodes{0, 255}));
}

TEST_F(SimState, SavingIntoAMissingFolderFails) {
  // Saving into a folder that does not exist fails and gives a reason.
  EXPECT_FALSE(SaveOffsetState(dir.File("no/such/folder/offsets"), {1, 2}, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace kestrova::sim
