#include "sensor/hid_unit.h"

#include <map>
#include <mutex>

#include "platform/log/log.h"

namespace kestrova::sensor {
namespace {

HidAccess& Global() {
  static HidAccess access;
  return access;
}
std::vector<std::string> g_paths(kMaxHidDevicePaths);

// Open devices by handle. A handle is a small positive number that is never
// a file descriptor of the process, so a stale or made-up one reaches nothing.
struct HandleTable {
  std::mutex mutex;
  std::map<int, std::shared_ptr<HidDevice>> devices;
  int next = 1;
};
HandleTable& Handles() {
  static HandleTable table;
  return table;
}

void Notice(const HidAccess& access, const std::string& text, const std::string& caption) {
  if (access.notice) {
    access.notice(text, caption);
    return;
  }
  platform::Log(platform::LogPriority::Error, caption + ": " + text);
}

std::unique_ptr<HidDevice> OpenDevice(const HidAccess& access, const std::string& path) {
  if (!access.platform || path.empty()) return nullptr;
  return access.platform->Open(path);
}

std::optional<HidAttributes> QueryAttributes(const HidAccess& access, const std::string& path, bool noticeOnFailure) {
  auto device = OpenDevice(access, path);
  if (!device) {
    if (noticeOnFailure) Notice(access, "Could not open device", "Error");
    return std::nullopt;
  }
  return access.platform->Attributes(*device);
}

void QueryString(const HidAccess& access, const std::string& path, HidString which, std::string& text) {
  text.clear();
  auto device = OpenDevice(access, path);
  if (!device) {
    Notice(access, "Could not open device", "Error");
    return;
  }
  if (auto s = access.platform->String(*device, which)) text = *s;
}

}  // namespace

void SetHidPlatform(HidPlatform* platform) { Global().platform = platform; }
HidPlatform* CurrentHidPlatform() { return Global().platform; }

void SetNoticeHook(NoticeHook hook) { Global().notice = std::move(hook); }

void ShowNotice(const std::string& text, const std::string& caption) { Notice(Global(), text, caption); }

const std::vector<std::string>& HidDevicePaths() { return g_paths; }

bool ListHidDevicePaths(int& count) { return ListHidDevicePaths(Global(), count); }

bool ListHidDevicePaths(const HidAccess& access, int& count) {
  if (!access.platform) return false;
  const auto listed = access.platform->ListDevices();
  if (!listed) return false;
  int n = 0;
  for (const auto& device : *listed) {
    if (n == kMaxHidDevicePaths) break;
    g_paths[n++] = device.path;
  }
  count = n;
  return true;
}

std::uint16_t GetHidVendorID(const std::string& path) { return GetHidVendorID(Global(), path); }
std::uint16_t GetHidProductID(const std::string& path) { return GetHidProductID(Global(), path); }
std::uint16_t GetHidVersionNumber(const std::string& path) { return GetHidVersionNumber(Global(), path); }
void GetHidManufacturerString(const std::string& path, std::string& text) {
  GetHidManufacturerString(Global(), path, text);
}
void GetHidProductString(const std::string& path, std::string& text) { GetHidProductString(Global(), path, text); }
void GetHidSerialNumberString(const std::string& path, std::string& text) {
  GetHidSerialNumberString(Global(), path, text);
}

std::uint16_t GetHidVendorID(const HidAccess& access, const std::string& path) {
  const auto a = QueryAttributes(access, path, false);
  return a ? a->vendorId : 0;
}

std::uint16_t GetHidProductID(const HidAccess& access, const std::string& path) {
  const auto a = QueryAttributes(access, path, false);
  return a ? a->productId : 0;
}

std::uint16_t GetHidVersionNumber(const HidAccess& access, const std::string& path) {
  const auto a = QueryAttributes(access, path, true);
  return a ? a->versionNumber : 0;
}

void GetHidManufacturerString(const HidAccess& access, const std::string& path, std::string& text) {
  QueryString(access, path, HidString::Manufacturer, text);
}
void GetHidProductString(const HidAccess& access, const std::string& path, std::string& text) {
  QueryString(access, path, HidString::Product, text);
}
void GetHidSerialNumberString(const HidAccess& access, const std::string& path, std::string& text) {
  QueryString(access, path, HidString::SerialNumber, text);
}

std::string FindSensorPath(bool matchEither) { return FindSensorPath(Global(), matchEither); }

namespace {

// The match rule on IDs the listing gave.
bool Matches(const HidAttributes& a, bool matchEither) {
  if (matchEither) return a.vendorId == kSensorVendorId || a.productId == kSensorProductId;
  return a.vendorId == kSensorVendorId && a.productId == kSensorProductId;
}

// The match rule asked of the device itself, one ID at a time; the product
// ID only when the vendor's does not settle it. The device opened, so it
// opens.
std::optional<HidAttributes> MatchAskingDevice(const HidAccess& access, const std::string& path, bool matchEither) {
  HidAttributes asked;
  asked.vendorId = GetHidVendorID(access, path);
  if (matchEither) {
    if (asked.vendorId == kSensorVendorId) return asked;
    asked.productId = GetHidProductID(access, path);
    return asked.productId == kSensorProductId ? std::optional(asked) : std::nullopt;
  }
  if (asked.vendorId != kSensorVendorId) return std::nullopt;
  asked.productId = GetHidProductID(access, path);
  return asked.productId == kSensorProductId ? std::optional(asked) : std::nullopt;
}

}  // namespace

std::vector<FoundSensor> FindSensors(const HidAccess& access, bool matchEither, bool untilOneOpens) {
  std::vector<FoundSensor> found;
  if (!access.platform) return found;
  auto listed = access.platform->ListDevices();
  if (!listed) return found;
  if (listed->size() > static_cast<std::size_t>(kMaxHidDevicePaths)) listed->resize(kMaxHidDevicePaths);
  for (std::size_t i = 0; i < listed->size(); ++i) g_paths[i] = (*listed)[i].path;
  for (HidListed& device : *listed) {
    try {
      if (device.known) {
        if (!Matches(device.attributes, matchEither)) continue;
        if (device.usagePage != 0 && !IsVendorUsagePage(device.usagePage)) continue;
        const bool opens = OpenDevice(access, device.path) != nullptr;
        found.push_back({std::move(device), opens});
      } else if (auto asked = MatchAskingDevice(access, device.path, matchEither)) {
        device.attributes = *asked;
        found.push_back({std::move(device), true});
      } else {
        continue;
      }
    } catch (...) {
      // A device that fails while it is checked is skipped.
      continue;
    }
    if (untilOneOpens && found.back().opens) break;
  }
  return found;
}

std::string FindSensorPath(const HidAccess& access, bool matchEither) {
  for (const FoundSensor& sensor : FindSensors(access, matchEither, true)) {
    if (sensor.opens) return sensor.listed.path;
  }
  return {};
}

int OpenSensor(const std::string& path) { return OpenSensor(Global(), path); }

int OpenSensor(const HidAccess& access, const std::string& path) {
  std::shared_ptr<HidDevice> device = OpenDevice(access, path);
  if (!device) return kInvalidHandle;
  auto& table = Handles();
  std::lock_guard lock(table.mutex);
  int handle = table.next;
  while (table.devices.count(handle)) handle = handle == 0x7FFFFFFF ? 1 : handle + 1;
  table.next = handle == 0x7FFFFFFF ? 1 : handle + 1;
  table.devices.emplace(handle, std::move(device));
  return handle;
}

void CloseSensor(int handle) {
  std::shared_ptr<HidDevice> device;
  {
    auto& table = Handles();
    std::lock_guard lock(table.mutex);
    auto it = table.devices.find(handle);
    if (it == table.devices.end()) return;
    device = std::move(it->second);
    table.devices.erase(it);
  }
  // Closed here unless a running exchange still holds it.
}

std::shared_ptr<HidDevice> DeviceForHandle(int handle) {
  auto& table = Handles();
  std::lock_guard lock(table.mutex);
  auto it = table.devices.find(handle);
  return it == table.devices.end() ? nullptr : it->second;
}

}  // namespace kestrova::sensor
