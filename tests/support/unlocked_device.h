// An open device with its exchange lock taken away: the device as two
// programs would share it without the lock, to show what the lock prevents.
#pragma once

#include <memory>

#include "sensor/hid_platform.h"

namespace kestrova::testing {

class UnlockedDevice final : public sensor::HidDevice {
 public:
  explicit UnlockedDevice(std::unique_ptr<sensor::HidDevice> device) : device_(std::move(device)) {}
  sensor::HidStatus Write(const sensor::Report& report) override { return device_->Write(report); }
  sensor::HidStatus Read(sensor::Report& report, int timeoutMs) override { return device_->Read(report, timeoutMs); }
  // Lock() stays the base's: none.

 private:
  std::unique_ptr<sensor::HidDevice> device_;
};

}  // namespace kestrova::testing
