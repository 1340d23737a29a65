// The file in which the simulated sensor keeps its offsets across restarts.
#pragma once

#include <optional>
#include <string>

#include "tools/sim/sim_model.h"

namespace kestrova::sim {

// The offsets in `file`; both 0 when the file does not exist. nullopt, with
// the reason in `error`, when it cannot be read or is not a state file.
std::optional<OffsetCodes> LoadOffsetState(const std::string& file, std::string& error);

// Replaces `file` at once (a temporary file renamed over it), so a reader or a
// crash never sees half a file. False, with the reason in `error`, on failure.
bool SaveOffsetState(const std::string& file, OffsetCodes codes, std::string& error);

}  // namespace kestrova::sim
