#include "hid_unit.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace kestrova::sensor {
namespace {

HidPlatform* g_platform = nullptr;
NoticeHook g_notice;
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

std::unique_ptr<HidDevice> OpenDevice(const std::string& path) {
  if (!g_platform || path.empty()) return nullptr;
  return g_platform->Open(path);
}

std::optional<HidAttributes> QueryAttributes(const std::string& path, bool noticeOnFailure) {
  auto device = OpenDevice(path);
  if (!device) {
    if (noticeOnFailure) ShowNotice("Could not open device", "Error");
    return std::nullopt;
  }
  return g_platform->Attributes(*device);
}

void QueryString(const std::string& path, HidString which, std::string& text) {
  text.clear();
  auto device = OpenDevice(path);
  if (!device) {
    ShowNotice("Could not open device", "Error");
    return;
  }
  if (auto s = g_platform->String(*device, which)) text = *s;
}

}  // namespace

void SetHidPlatform(HidPlatform* platform) { g_platform = platform; }
HidPlatform* CurrentHidPlatform() { return g_platform; }

void SetNoticeHook(NoticeHook hook) { g_notice = std::move(hook); }

void ShowNotice(const std::string& text, const std::string& caption) {
  if (g_notice) {
    g_notice(text, caption);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

const std::vector<std::string>& HidDevicePaths() { return g_paths; }

bool ListHidDevicePaths(int& count) {
  if (!g_platform) return false;
  const auto listed = g_platform->ListPaths();
  if (!listed) return false;
  int n = 0;
  for (const auto& path : *listed) {
    if (n == kMaxHidDevicePaths) break;
    g_paths[n++] = path;
  }
  count = n;
  return true;
}

std::uint16_t GetHidVendorID(const std::string& path) {
  const auto a = QueryAttributes(path, false);
  return a ? a->vendorId : 0;
}

std::uint16_t GetHidProductID(const std::string& path) {
  const auto a = QueryAttributes(path, false);
  return a ? a->productId : 0;
}

std::uint16_t GetHidVersionNumber(const std::string& path) {
  const auto a = QueryAttributes(path, true);
  return a ? a->versionNumber : 0;
}

void GetHidManufacturerString(const std::string& path, std::string& text) {
  QueryString(path, HidString::Manufacturer, text);
}
void GetHidProductString(const std::string& path, std::string& text) {
  QueryString(path, HidString::Product, text);
}
void GetHidSerialNumberString(const std::string& path, std::string& text) {
  QueryString(path, HidString::SerialNumber, text);
}

std::string FindSensorPath(bool matchEither) {
  int count = 0;
  if (!ListHidDevicePaths(count) || count == 0) return {};
  for (int i = 0; i < count; ++i) {
    const std::string path = g_paths[i];
    try {
      if (matchEither) {
        if (GetHidVendorID(path) == kSensorVendorId) return path;
        if (GetHidProductID(path) == kSensorProductId) return path;
      } else if (GetHidVendorID(path) == kSensorVendorId &&
                 GetHidProductID(path) == kSensorProductId) {
        return path;
      }
    } catch (...) {
      // A device that fails while it is checked is skipped.
    }
  }
  return {};
}

int OpenSensor(const std::string& path) {
  std::shared_ptr<HidDevice> device = OpenDevice(path);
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
