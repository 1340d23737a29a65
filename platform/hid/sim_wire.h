// The wire between a simulated sensor (kestrova-sensor-sim) and the HID layer.
//
// A simulated device is a Unix SOCK_SEQPACKET socket in the directory named by
// KESTROVA_SIM_DIR; its file name is the device's entry name (names starting
// with a dot are not devices: the simulator binds there before it publishes
// the entry by renaming it). Opening the device is connecting to the socket.
// Every packet starts with a kind byte:
//
//   host -> device  'W' + 9 bytes   an output report
//   device -> host  'R' + 9 bytes   the input report answering it
//   host -> device  'I'             ask for the attributes
//   device -> host  'I' + vid(2) pid(2) version(2), big-endian, then the
//                   manufacturer, product and serial strings (UTF-8), each
//                   ended by a zero byte
//
// Input reports may arrive at any time, also while an 'I' answer is awaited.
// The device closes the connection to show an unplug.
//
// Beside the entry, ".<name>.lock" is the file the hosts lock for the length
// of one exchange (a socket cannot be locked). The simulator creates it
// before it publishes the entry and removes it after the entry; a host
// creates it too when it is missing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::platform::simwire {

inline constexpr char kSimDirVariable[] = "KESTROVA_SIM_DIR";
inline constexpr char kPathPrefix[] = "sim:";  // listed paths are "sim:" + socket path
inline constexpr char kWrite = 'W';
inline constexpr char kReport = 'R';
inline constexpr char kInfo = 'I';
inline constexpr std::size_t kMaxPacket = 1024;
inline constexpr std::size_t kReportPacketSize = 10;  // kind byte + 9 report bytes
// Longest device string the info packet carries, in bytes (without the zero).
inline constexpr std::size_t kMaxStringBytes = 126;

// The lock file of the device whose entry is `socketPath`.
inline std::string LockFilePath(const std::string& socketPath) {
  const auto slash = socketPath.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : socketPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? socketPath : socketPath.substr(slash + 1);
  return dir + "." + name + ".lock";
}

struct DeviceInfo {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint16_t versionNumber = 0;
  std::string manufacturer;
  std::string product;
  std::string serialNumber;
};

// The 'I' answer packet. Strings are cut at kMaxStringBytes and at any zero byte.
inline std::vector<std::uint8_t> EncodeInfo(const DeviceInfo& info) {
  std::vector<std::uint8_t> packet{static_cast<std::uint8_t>(kInfo)};
  for (std::uint16_t v : {info.vendorId, info.productId, info.versionNumber}) {
    packet.push_back(static_cast<std::uint8_t>(v >> 8));
    packet.push_back(static_cast<std::uint8_t>(v & 0xFF));
  }
  for (const std::string* s : {&info.manufacturer, &info.product, &info.serialNumber}) {
    for (std::size_t i = 0; i < s->size() && i < kMaxStringBytes && (*s)[i] != '\0'; ++i) {
      packet.push_back(static_cast<std::uint8_t>((*s)[i]));
    }
    packet.push_back(0);
  }
  return packet;
}

// Parses an 'I' answer packet; nullopt when it is not one or is cut short.
inline std::optional<DeviceInfo> DecodeInfo(const std::uint8_t* data, std::size_t size) {
  if (size < 7 || data[0] != static_cast<std::uint8_t>(kInfo)) return std::nullopt;
  DeviceInfo info;
  info.vendorId = static_cast<std::uint16_t>(data[1] << 8 | data[2]);
  info.productId = static_cast<std::uint16_t>(data[3] << 8 | data[4]);
  info.versionNumber = static_cast<std::uint16_t>(data[5] << 8 | data[6]);
  std::size_t pos = 7;
  for (std::string* s : {&info.manufacturer, &info.product, &info.serialNumber}) {
    std::size_t end = pos;
    while (end < size && data[end] != 0) ++end;
    if (end == size) return std::nullopt;  // missing terminator
    s->assign(reinterpret_cast<const char*>(data + pos), end - pos);
    pos = end + 1;
  }
  return info;
}

}  // namespace kestrova::platform::simwire
