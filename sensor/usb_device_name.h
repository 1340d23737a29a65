// The parts of a USB device-interface name in the form the platform's plug
// notifications give it:
// "\\?\USB#VID_0C45&PID_7405#5&1A2B3C4D&0&2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}".
#pragma once

#include <string>

namespace kestrova::sensor {

struct UsbDeviceName {
  std::string vendorId;   // "0C45", upper case
  std::string productId;  // "7405", upper case; "7405&MI_00" for a composite interface
  std::string instance;   // "5&1A2B3C4D&0&2"
  std::string ids;        // "VID_0C45&PID_7405"
};

// Empty or partial parts for a name without the expected "#" parts.
UsbDeviceName ParseUsbDeviceName(const std::string& name);

}  // namespace kestrova::sensor
