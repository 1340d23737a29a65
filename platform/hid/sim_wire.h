// The wire between a simulated sensor (kestrova-sensor-sim) and the HID layer.
//
// A simulated device is a Unix SOCK_SEQPACKET socket in the directory named by
// KESTROVA_SIM_DIR; its file name is the device's entry name. Opening the
// device is connecting to the socket. Every packet starts with a kind byte:
//
//   host -> device  'W' + 9 bytes   an output report
//   device -> host  'R' + 9 bytes   the input report answering it
//   host -> device  'I'             ask for the attributes
//   device -> host  'I' + vid(2) pid(2) version(2), big-endian, then the
//                   manufacturer, product and serial strings (UTF-8), each
//                   ended by a zero byte
//
// The device closes the connection to show an unplug.
#pragma once

#include <cstddef>

namespace kestrova::platform::simwire {

inline constexpr char kSimDirVariable[] = "KESTROVA_SIM_DIR";
inline constexpr char kPathPrefix[] = "sim:";  // listed paths are "sim:" + socket path
inline constexpr char kWrite = 'W';
inline constexpr char kReport = 'R';
inline constexpr char kInfo = 'I';
inline constexpr std::size_t kMaxPacket = 1024;

}  // namespace kestrova::platform::simwire
