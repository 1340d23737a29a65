#include "sensor/usb_device_name.h"

#include <algorithm>
#include <cctype>

namespace kestrova::sensor {
namespace {

constexpr std::size_t kMaxPart = 1026;
constexpr std::size_t kMaxProductId = 255;

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// The part of `s` after its first "#", at most kMaxPart characters; empty without one.
std::string After(const std::string& s) {
  const auto at = s.find('#');
  return at == std::string::npos ? std::string() : s.substr(at + 1, kMaxPart);
}

// The part of `s` before its first "#" (all of it without one).
std::string Before(const std::string& s) { return s.substr(0, s.find('#')); }

}  // namespace

UsbDeviceName ParseUsbDeviceName(const std::string& name) {
  UsbDeviceName out;
  std::string rest = After(name);
  out.ids = Before(rest);
  // Vendor: from the 5th character up to the first "&P".
  if (const auto p = out.ids.find("&P"); p != std::string::npos && p >= 4) {
    out.vendorId = Upper(out.ids.substr(4, p - 4));
  }
  const std::string upperIds = Upper(out.ids);
  if (const auto p = upperIds.find("&PID_"); p != std::string::npos) {
    out.productId = upperIds.substr(p + 5, kMaxProductId);
  }
  rest = After(rest);
  out.instance = Before(rest);
  return out;
}

}  // namespace kestrova::sensor
