// What the station and its windows take from outside: the HID transport
// with the way the sensor layer tells the user something, the windows'
// dialogs and clock (the station's clock too), and the folders. `main`
// builds the real ones; the window tests build a fake HID platform,
// recording dialogs, a clock they set and folders of their own.
#pragma once

#include "platform/dialogs/window_seams.h"
#include "sensor/hid_unit.h"
#include "station/core/station.h"

namespace kestrova::station {

struct StationSeams {
  sensor::HidAccess hid;
  platform::WindowSeams windows;
  StationFolders folders;  // empty members: the standard folders
  bool watchUsb = true;
  TickScheduler* ticks = nullptr;  // empty: a precise timer

  // The station's own part of them.
  CoreSeams Core() const { return {hid, windows.clock, folders, watchUsb, {}, ticks}; }
};

}  // namespace kestrova::station
