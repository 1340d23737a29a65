// What the station takes from outside, handed to its windows through their
// constructors: the HID transport with the way the sensor layer tells the
// user something, and the windows' dialogs and clock. `main` builds the real
// ones; the window tests build a fake HID platform, recording dialogs and a
// clock they set.
#pragma once

#include "sensor/hid_unit.h"
#include "platform/dialogs/window_seams.h"

namespace kestrova::station {

struct StationSeams {
  sensor::HidAccess hid;
  platform::WindowSeams windows;
};

}  // namespace kestrova::station
