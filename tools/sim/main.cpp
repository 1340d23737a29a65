// kestrova-sensor-sim: a simulated USB barometric sensor, see --help.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/sim/sim_options.h"
#include "tools/sim/sim_server.h"

int main(int argc, char** argv) {
  using namespace kestrova::sim;
  // argv[0] is skipped; if the variable is unset, getenv passes null to ParseOptions.
  std::vector<std::string> args(argv + 1, argv + argc);
  ParseResult parsed = ParseOptions(args, std::getenv(kestrova::platform::simwire::kSimDirVariable));
  // Bad options print the error and a hint, then exit with 2; --help exits with 0 before the
  // simulator runs.
  if (!parsed.options) {
    std::fprintf(stderr, "kestrova-sensor-sim: %s\nTry 'kestrova-sensor-sim --help'.\n", parsed.error.c_str());
    return 2;
  }
  if (parsed.options->help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  return RunSimulator(*parsed.options);
}
