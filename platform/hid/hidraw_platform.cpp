// Real HID devices through hidapi's hidraw backend.

#include <hidapi.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "platform/hid/exchange_lock.h"
#include "platform/hid/hid_platforms.h"
#include "platform/hid/wide_text.h"

namespace kestrova::platform {
namespace {

using sensor::HidAttributes;
using sensor::HidDevice;
using sensor::HidStatus;
using sensor::HidString;
using sensor::Report;

// Device strings come back in a buffer of 256 wide characters, the zero included.
constexpr std::size_t kStringChars = 256;

bool HidapiReady() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = hid_init() == 0; });
  return ready;
}

class HidrawDevice final : public HidDevice {
 public:
  HidrawDevice(hid_device* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  ~HidrawDevice() override { hid_close(handle_); }
  HidrawDevice(const HidrawDevice&) = delete;
  HidrawDevice& operator=(const HidrawDevice&) = delete;

  HidStatus Write(const Report& report) override {
    if (gone_) return HidStatus::NoDevice;
    errno = 0;
    int written = hid_write(handle_, report.data(), report.size());
    if (written < 0) return Failure();
    // hidraw counts the report-ID byte; a driver that leaves it out reports 8.
    if (written < static_cast<int>(report.size()) - 1) return HidStatus::IoError;
    return HidStatus::Ok;
  }

  HidStatus Read(Report& report, int timeoutMs) override {
    if (gone_) return HidStatus::NoDevice;
    // The sensor uses no report IDs, so hidraw hands over the 8 data bytes
    // alone and the report ID 0 goes back in front. A kernel that hands the
    // report over with its ID in front gives 9 bytes: taken as they are.
    std::array<unsigned char, 9> data{};
    errno = 0;
    int got = hid_read_timeout(handle_, data.data(), data.size(), timeoutMs < 0 ? -1 : timeoutMs);
    if (got < 0) return Failure();
    if (got == 0) return HidStatus::Timeout;
    report.fill(0);
    if (got == static_cast<int>(report.size())) {
      std::copy(data.begin() + 1, data.end(), report.begin() + 1);
    } else {
      std::copy(data.begin(), data.begin() + got, report.begin() + 1);
    }
    return HidStatus::Ok;
  }

  // On the device node itself, which every program that opens the device
  // opens too. Opened at the first exchange, not for a mere look at the
  // attributes.
  sensor::ExchangeLock* Lock() override {
    if (!lockOpened_) {
      lock_ = OpenExchangeLock(path_, /*create=*/false);
      lockOpened_ = true;
    }
    return lock_.get();
  }

  hid_device* Handle() const { return handle_; }
  const std::string& Path() const { return path_; }

 private:
  // hidapi gives -1 for every failure. The device is taken as gone when the
  // kernel said so (hidraw answers EIO and ENODEV only for a device that
  // went away) or its node has disappeared; anything else is an I/O error.
  HidStatus Failure() {
    int err = errno;
    const wchar_t* text = hid_error(handle_);
    bool disconnected = err == ENODEV || err == EIO || err == ESHUTDOWN || err == ENXIO ||
                        (text != nullptr && (std::wcsstr(text, L"disconnected") != nullptr ||
                                             std::wcsstr(text, L"No such device") != nullptr));
    struct stat st {};
    if (!disconnected && stat(path_.c_str(), &st) != 0 && errno == ENOENT) disconnected = true;
    if (disconnected) {
      gone_ = true;
      return HidStatus::NoDevice;
    }
    return HidStatus::IoError;
  }

  hid_device* handle_;
  std::string path_;
  bool gone_ = false;
  bool lockOpened_ = false;
  std::unique_ptr<sensor::ExchangeLock> lock_;
};

std::string Utf8(const wchar_t* text) { return text != nullptr ? WideToUtf8(text, kStringChars) : std::string(); }

class HidrawPlatform final : public sensor::HidPlatform {
 public:
  std::optional<std::vector<std::string>> ListPaths() override {
    auto listed = ListDevices();
    if (!listed) return std::nullopt;
    std::vector<std::string> paths;
    paths.reserve(listed->size());
    for (sensor::HidListed& device : *listed) paths.push_back(std::move(device.path));
    return paths;
  }

  // From the system's device records (sysfs through udev); nothing is opened.
  std::optional<std::vector<sensor::HidListed>> ListDevices() override {
    if (!HidapiReady()) return std::nullopt;
    std::vector<sensor::HidListed> listed;
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* d = list; d != nullptr; d = d->next) {
      if (d->path == nullptr) continue;
      // A device enumerates once per top-level usage; each path counts once,
      // as the vendor's when any of its usages is.
      const auto same =
          std::find_if(listed.begin(), listed.end(), [d](const sensor::HidListed& l) { return l.path == d->path; });
      if (same != listed.end()) {
        if (sensor::IsVendorUsagePage(d->usage_page)) same->usagePage = d->usage_page;
        continue;
      }
      sensor::HidListed device;
      device.path = d->path;
      device.known = true;
      device.attributes = {d->vendor_id, d->product_id, d->release_number};
      device.manufacturer = Utf8(d->manufacturer_string);
      device.product = Utf8(d->product_string);
      device.serialNumber = Utf8(d->serial_number);
      device.interfaceNumber = d->interface_number;
      device.usagePage = d->usage_page;
      listed.push_back(std::move(device));
    }
    hid_free_enumeration(list);
    std::sort(listed.begin(), listed.end(),
              [](const sensor::HidListed& a, const sensor::HidListed& b) { return a.path < b.path; });
    return listed;
  }

  std::unique_ptr<HidDevice> Open(const std::string& path) override {
    if (!HidapiReady() || path.empty()) return nullptr;
    hid_device* handle = hid_open_path(path.c_str());
    if (handle == nullptr) return nullptr;
    return std::make_unique<HidrawDevice>(handle, path);
  }

  std::optional<HidAttributes> Attributes(HidDevice& device) override {
    auto* dev = dynamic_cast<HidrawDevice*>(&device);
    if (dev == nullptr) return std::nullopt;
#if HID_API_VERSION >= HID_API_MAKE_VERSION(0, 13, 0)
    // Owned by the handle and valid until it closes: copied at once.
    if (const hid_device_info* info = hid_get_device_info(dev->Handle())) {
      return HidAttributes{info->vendor_id, info->product_id, info->release_number};
    }
#endif
    return AttributesFromListing(dev->Path());
  }

  std::optional<std::string> String(HidDevice& device, HidString which) override {
    auto* dev = dynamic_cast<HidrawDevice*>(&device);
    if (dev == nullptr) return std::nullopt;
    wchar_t buffer[kStringChars] = {};
    int result = -1;
    switch (which) {
      case HidString::Manufacturer: result = hid_get_manufacturer_string(dev->Handle(), buffer, kStringChars); break;
      case HidString::Product: result = hid_get_product_string(dev->Handle(), buffer, kStringChars); break;
      case HidString::SerialNumber: result = hid_get_serial_number_string(dev->Handle(), buffer, kStringChars); break;
    }
    if (result != 0) return std::nullopt;
    return WideToUtf8(buffer, kStringChars);
  }

 private:
  static std::optional<HidAttributes> AttributesFromListing(const std::string& path) {
    std::optional<HidAttributes> found;
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* d = list; d != nullptr; d = d->next) {
      if (d->path != nullptr && path == d->path) {
        found = HidAttributes{d->vendor_id, d->product_id, d->release_number};
        break;
      }
    }
    hid_free_enumeration(list);
    return found;
  }
};

}  // namespace

std::unique_ptr<sensor::HidPlatform> MakeHidrawPlatform() { return std::make_unique<HidrawPlatform>(); }

}  // namespace kestrova::platform
