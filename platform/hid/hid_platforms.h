// The HID transports of this system behind sensor::HidPlatform.
#pragma once

#include <memory>
#include <string>

#include "sensor/hid_platform.h"

namespace kestrova::platform {

// Real devices through hidapi's hidraw backend. Paths are hidapi's
// (/dev/hidrawN), sorted, each interface once.
std::unique_ptr<sensor::HidPlatform> MakeHidrawPlatform();

// The simulated devices published in `dir` by kestrova-sensor-sim, in the
// order of their entry names. Paths are "sim:" + socket path.
std::unique_ptr<sensor::HidPlatform> MakeSimulatedPlatform(std::string dir);

// What the deliverables install: the hidraw devices first, then the
// simulated devices of the directory named by KESTROVA_SIM_DIR when that
// variable is set and not empty (read at each listing and each open).
// Without it nothing simulated is visible. Lives for the whole process.
sensor::HidPlatform& SystemHidPlatform();

// True for a path of a simulated device ("sim:" prefix).
bool IsSimulatedPath(const std::string& path);

}  // namespace kestrova::platform
