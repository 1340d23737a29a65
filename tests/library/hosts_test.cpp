// The two host programs shipped with the library, run as a user runs them:
// vintaro-read and the Python example, each a fresh process that loads the
// library, against the simulated sensor.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include "tests/library/run_process.h"
#include "tests/support/sim_process.h"

namespace kestrova::testing {
namespace {

class Hosts : public ::testing::Test {
 protected:
  std::map<std::string, std::string> Env() const {
    return {{"KESTROVA_SIM_DIR", dir.Path()}, {"VINTARO_NO_DIALOG", "1"}};
  }
  ProcessResult Read(std::vector<std::string> args) {
    args.insert(args.begin(), VINTARO_READ_BINARY);
    return RunProcess(args, Env());
  }
  TempDir dir, stateDir;
  SimulatorProcess sensor;
};

struct ToolCase {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  const char* out;  // regular expression for the whole of stdout
  const char* err;  // regular expression for the whole of stderr
};

void Check(const ToolCase& c, const ProcessResult& r) {
  SCOPED_TRACE(c.name);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  EXPECT_TRUE(std::regex_match(r.out, std::regex(c.out))) << "stdout: " << r.out;
  EXPECT_TRUE(std::regex_match(r.err, std::regex(c.err))) << "stderr: " << r.err;
}

TEST_F(Hosts, VintaroReadWithoutSensor) {
  const std::string usage = "vintaro-read: [^\\n]+\\nTry 'vintaro-read --help'.\\n";
  const ToolCase cases[] = {
      {"help", {"--help"}, 0, "Usage: vintaro-read (.|\\n)*--version(.|\\n)*Exit status(.|\\n)*", ""},
      {"version", {"--version"}, 0, "vintaro-read [0-9]+\\.[0-9]+\\.[0-9]+\\n", ""},
      {"version, short", {"-V"}, 0, "vintaro-read [0-9]+\\.[0-9]+\\.[0-9]+\\n", ""},
      {"oversampling above 3", {"--oversampling", "4"}, 2, "", usage.c_str()},
      {"oversampling not a number", {"-o", "2x"}, 2, "", usage.c_str()},
      {"missing value", {"--count"}, 2, "", usage.c_str()},
      {"negative count", {"--count", "-1"}, 2, "", usage.c_str()},
      {"offsets without a comma", {"--set-offsets", "1"}, 2, "", usage.c_str()},
      {"offsets not numbers", {"--set-offsets", "a,b"}, 2, "", usage.c_str()},
      {"unknown option", {"--frobnicate"}, 2, "", usage.c_str()},
      {"stray argument", {"now"}, 2, "", usage.c_str()},
      {"no sensor", {}, 3, "", "no sensor found\\n"},
      {"no sensor for offsets", {"--offsets"}, 3, "", "no sensor found\\n"},
  };
  for (const auto& c : cases) Check(c, Read(c.args));
}

TEST_F(Hosts, VintaroReadOnSimulator) {
  ASSERT_TRUE(sensor.Start(dir.Path(), "sensor",
                           {"--pressure", "1000", "--temperature", "20", "--state", stateDir.File("offsets")}))
      << sensor.Error();
  const char* reading = "(999\\.9[6-9]|1000\\.0[0-4]) hPa (19\\.9[5-9]|20\\.0[0-5]) C\\n";
  const std::string three = std::string(reading) + reading + reading;
  // In order: each row is a fresh process, so offsets set in one row are
  // what the next row's open reads from the sensor.
  const ToolCase cases[] = {
      {"one reading", {}, 0, reading, ""},
      {"three readings", {"-n", "3", "-i", "0", "--oversampling", "0"}, 0, three.c_str(), ""},
      {"offsets stored", {"--offsets"}, 0, "offsets \\+0\\.0000 hPa \\+0\\.0000 C\\n", ""},
      {"set offsets", {"--set-offsets", "1.03,-0.5"}, 0, "offsets \\+1\\.0000 hPa -0\\.5000 C\\n", ""},
      {"read by a later open", {"--offsets"}, 0, "offsets \\+1\\.0000 hPa -0\\.5000 C\\n", ""},
      {"reading with offsets",
       {"--count", "1"},
       0,
       "(1000\\.9[6-9]|1001\\.0[0-4]) hPa (19\\.4[5-9]|19\\.5[0-5]) C\\n",
       ""},
      {"out of range refused",
       {"--set-offsets", "9,0"},
       1,
       "offsets \\+1\\.0000 hPa -0\\.5000 C\\n",
       "Error: Value must be between -7.9 and \\+8\\n"
       "vintaro-read: the sensor did not take the offsets\\n"},
      {"offsets and a reading",
       {"--offsets", "--count", "1", "-o", "2"},
       0,
       "offsets \\+1\\.0000 hPa -0\\.5000 C\\n(1000\\.9[6-9]|1001\\.0[0-4]) hPa [0-9.]+ C\\n",
       ""},
      {"back to zero", {"--set-offsets", "0,0"}, 0, "offsets \\+0\\.0000 hPa \\+0\\.0000 C\\n", ""},
  };
  for (const auto& c : cases) Check(c, Read(c.args));
}

TEST_F(Hosts, VintaroReadOnSilentSensor) {
  ASSERT_TRUE(sensor.Start(dir.Path(), "sensor", {"--fault", "silent"})) << sensor.Error();
  Check({"no reading", {}, 1, "", "vintaro-read: no reading from the sensor\\n"}, Read({}));
}

TEST_F(Hosts, PythonExample) {
  if (RunProcess({"python3", "-c", "import ctypes"}).exitCode != 0)
    GTEST_SKIP() << "python3 with ctypes is not installed";
  auto env = Env();
  env["VINTARO_LIBRARY"] = VINTARO_LIBRARY_PATH;

  const ProcessResult none = RunProcess({"python3", VINTARO_PYTHON_EXAMPLE}, env);
  Check({"no sensor", {}, 3, "", "no sensor found\\n"}, none);

  ASSERT_TRUE(sensor.Start(dir.Path(), "sensor", {"--pressure", "987.5", "--temperature", "12.25"})) << sensor.Error();
  const ProcessResult r = RunProcess({"python3", VINTARO_PYTHON_EXAMPLE}, env);
  Check({"reading",
         {},
         0,
         "offsets: pressure \\+0\\.0000 hPa, temperature \\+0\\.0000 C\\n"
         "pressure: 987\\.[45][0-9] hPa, temperature: 12\\.[23][0-9] C\\n",
         ""},
        r);
}

}  // namespace
}  // namespace kestrova::testing
