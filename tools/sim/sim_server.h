// The simulated device's socket: publishing the entry, serving connections,
// removing the entry at the end.
#pragma once

#include "tools/sim/sim_options.h"

namespace kestrova::sim {

// Runs until SIGTERM or SIGINT. Returns the process exit code: 0 after a
// normal stop, 1 when the device could not be set up.
int RunSimulator(const Options& options);

}  // namespace kestrova::sim
