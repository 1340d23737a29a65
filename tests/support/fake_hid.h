// An in-process HID platform for tests: devices with chosen attributes that
// answer each command through a function, and record what they were sent.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sensor/hid_platform.h"

namespace kestrova::testing {

using sensor::HidAttributes;
using sensor::HidDevice;
using sensor::HidStatus;
using sensor::HidString;
using sensor::Report;

struct FakeDeviceSpec {
  HidAttributes attributes;
  bool openable = true;
  std::string manufacturer, product, serial;
  // Answer to one command; nullopt means no answer comes.
  std::function<std::optional<Report>(const Report&)> answer;
  // Reads fail with NoDevice once this many commands have been answered.
  int goneAfter = -1;
  // The device's exchange lock (not owned); none when null.
  sensor::ExchangeLock* lock = nullptr;
  // The top-level usage page its listing shows (0: not known).
  std::uint16_t usagePage = 0;
};

class FakeHidPlatform : public sensor::HidPlatform {
 public:
  std::vector<std::string> order;  // listing order
  std::map<std::string, FakeDeviceSpec> specs;
  std::vector<Report> sent;  // every command written, all devices
  bool listingFails = false;
  // Whether the listing knows each device's IDs and strings, as the
  // system's device records do; a device that does not open is then found
  // all the same.
  bool listingKnowsIds = false;
  int opens = 0;

  void Add(const std::string& path, FakeDeviceSpec spec) {
    order.push_back(path);
    specs[path] = std::move(spec);
  }

  std::optional<std::vector<std::string>> ListPaths() override {
    if (listingFails) return std::nullopt;
    return order;
  }

  std::optional<std::vector<sensor::HidListed>> ListDevices() override {
    if (!listingKnowsIds) return sensor::HidPlatform::ListDevices();
    if (listingFails) return std::nullopt;
    std::vector<sensor::HidListed> listed;
    for (const std::string& path : order) {
      const FakeDeviceSpec& s = specs.at(path);
      listed.push_back({path, true, s.attributes, s.manufacturer, s.product, s.serial, -1, s.usagePage});
    }
    return listed;
  }

  std::unique_ptr<HidDevice> Open(const std::string& path) override {
    auto it = specs.find(path);
    if (it == specs.end() || !it->second.openable) return nullptr;
    ++opens;
    return std::make_unique<Device>(*this, it->second);
  }

  std::optional<HidAttributes> Attributes(HidDevice& device) override {
    return static_cast<Device&>(device).spec.attributes;
  }

  std::optional<std::string> String(HidDevice& device, HidString which) override {
    const auto& s = static_cast<Device&>(device).spec;
    switch (which) {
      case HidString::Manufacturer: return s.manufacturer;
      case HidString::Product: return s.product;
      case HidString::SerialNumber: return s.serial;
    }
    return std::nullopt;
  }

 private:
  struct Device : HidDevice {
    Device(FakeHidPlatform& p, const FakeDeviceSpec& s) : platform(p), spec(s) {}
    FakeHidPlatform& platform;
    const FakeDeviceSpec& spec;
    std::deque<Report> pending;
    int answered = 0;

    bool Gone() const { return spec.goneAfter >= 0 && answered >= spec.goneAfter; }
    sensor::ExchangeLock* Lock() override { return spec.lock; }

    HidStatus Write(const Report& report) override {
      if (Gone()) return HidStatus::NoDevice;
      platform.sent.push_back(report);
      if (spec.answer) {
        if (auto a = spec.answer(report)) pending.push_back(*a);
      }
      return HidStatus::Ok;
    }
    HidStatus Read(Report& report, int) override {
      if (Gone()) return HidStatus::NoDevice;
      if (pending.empty()) return HidStatus::Timeout;
      report = pending.front();
      pending.pop_front();
      ++answered;
      return HidStatus::Ok;
    }
  };
};

}  // namespace kestrova::testing
