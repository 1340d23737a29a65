// Finding the sensor among the HID interfaces and opening it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sensor/hid_platform.h"

namespace kestrova::sensor {

inline constexpr std::uint16_t kSensorVendorId = 0x0C45;
inline constexpr std::uint16_t kSensorProductId = 0x7405;

// True for the sensor's vendor and product ID (a USB device that arrived or left).
constexpr bool IsSensorIds(std::uint16_t vendorId, std::uint16_t productId) {
  return vendorId == kSensorVendorId && productId == kSensorProductId;
}
inline constexpr int kMaxHidDevicePaths = 127;
inline constexpr int kInvalidHandle = -1;

// The transport every function below uses. Each deliverable installs the
// system one at start; tests install their own. Not owned.
void SetHidPlatform(HidPlatform* platform);
HidPlatform* CurrentHidPlatform();

// A modal notice to the user: text, caption. Each deliverable sets its own
// (the station a message box, the library its own notice); without one the
// notice goes to standard error.
using NoticeHook = std::function<void(const std::string& text, const std::string& caption)>;
void SetNoticeHook(NoticeHook hook);
void ShowNotice(const std::string& text, const std::string& caption);

// The transport and the notice of one user of the functions below. The
// station hands its own to each call; the overloads without one use the
// process-wide pair set above (the library's).
struct HidAccess {
  HidPlatform* platform = nullptr;  // not owned
  NoticeHook notice;                // empty: standard error
};

// The unit-wide list of the last listing (room for 127 paths).
const std::vector<std::string>& HidDevicePaths();

// Lists the present HID interfaces into HidDevicePaths(); false when the
// listing fails (then the count is not set).
bool ListHidDevicePaths(int& count);
bool ListHidDevicePaths(const HidAccess& access, int& count);

// 0 / empty when the device cannot be opened or queried.
std::uint16_t GetHidVendorID(const std::string& path);
std::uint16_t GetHidProductID(const std::string& path);
// These show "Could not open device" / "Error" when the open fails.
std::uint16_t GetHidVersionNumber(const std::string& path);
void GetHidManufacturerString(const std::string& path, std::string& text);
void GetHidProductString(const std::string& path, std::string& text);
void GetHidSerialNumberString(const std::string& path, std::string& text);
std::uint16_t GetHidVendorID(const HidAccess& access, const std::string& path);
std::uint16_t GetHidProductID(const HidAccess& access, const std::string& path);
std::uint16_t GetHidVersionNumber(const HidAccess& access, const std::string& path);
void GetHidManufacturerString(const HidAccess& access, const std::string& path, std::string& text);
void GetHidProductString(const HidAccess& access, const std::string& path, std::string& text);
void GetHidSerialNumberString(const HidAccess& access, const std::string& path, std::string& text);

// A listed interface whose IDs pass the match rule: both IDs when
// matchEither is false, either of them when true.
struct FoundSensor {
  // As the listing showed it; when the listing knew nothing, with the IDs
  // the opened device gave.
  HidListed listed;
  bool opens = false;  // this user may open it
};

// The listed interfaces (of the first 127) that pass the match rule, in
// listing order. Their IDs come from the listing where it knows them, so a
// sensor this user may not open is among them, with `opens` false; where it
// does not, each interface is opened to be asked, and one that does not open
// is not among them. An interface whose listing shows a usage other than the
// vendor's (the keyboard of a device with our IDs) is not the sensor's.
// Empty when nothing passes or the listing fails. With `untilOneOpens` the
// search ends at the first sensor that opens.
std::vector<FoundSensor> FindSensors(const HidAccess& access, bool matchEither, bool untilOneOpens = false);

// The first of FindSensors that opens; empty when none does.
std::string FindSensorPath(bool matchEither);
std::string FindSensorPath(const HidAccess& access, bool matchEither);

// Opens `path`; returns a handle (a small positive number) or kInvalidHandle.
int OpenSensor(const std::string& path);
int OpenSensor(const HidAccess& access, const std::string& path);

// Closes a handle from OpenSensor. Unknown or closed handles are ignored.
// A device still in use by a running exchange sequence (see DeviceForHandle)
// is closed when that sequence lets go of it.
void CloseSensor(int handle);

// The device behind a handle, or nullptr for an unknown or closed handle.
// Holding the returned pointer keeps the device open.
std::shared_ptr<HidDevice> DeviceForHandle(int handle);

}  // namespace kestrova::sensor
