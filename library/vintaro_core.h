// The library's state and the work behind its five exported functions.
// One Library serves the whole process (exports.cpp); tests make their own
// with a wait of their choosing and a fake HID platform.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "sensor/protocol.h"

namespace kestrova::vintaro {

inline constexpr char kNoDeviceText[] = "Can not set offset";
inline constexpr char kNoDeviceCaption[] = "No device";
inline constexpr char kRangeText[] = "Value must be between -7.9 and +8";
inline constexpr char kRangeCaption[] = "Error";

class Library {
 public:
  explicit Library(sensor::WaitFunction wait = sensor::PlainWait);

  // Finds the sensor (either ID is enough), opens it, reads the coefficients
  // and then the offsets into the state of that device. kInvalidHandle when
  // no device was found or it could not be opened.
  std::int32_t GetHandle();

  // Temperature and pressure exchange, compensation, offsets added. The
  // outputs are written only when a reading was produced.
  void GetPressureAndTemperature(std::int32_t handle, std::uint8_t oversampling, double* pressure, double* temperature);

  // Reads the offsets from the sensor into the outputs and the device's state.
  void GetOffsets(std::int32_t handle, double* pressure, double* temperature);

  // Range check, then sends the codes; notices for no device and out of range.
  void SetOffsets(std::int32_t handle, double pressure, double temperature);

  void Close(std::int32_t handle);

  // The state a handle reads with, for tests (zero for an unknown handle).
  sensor::SensorCoefficients Coefficients(std::int32_t handle);
  sensor::SensorOffsets Offsets(std::int32_t handle);

 private:
  // A handle's device and the session of its path. Handles opened on the
  // same path share one session: one sensor, one calibration and one pair
  // of offsets, whichever handle reads or sets them.
  struct Opened {
    std::shared_ptr<sensor::HidDevice> device;
    std::shared_ptr<sensor::SensorSession> session;
  };
  // Nothing (no device) for an unknown or closed handle.
  std::optional<Opened> Find(std::int32_t handle);

  std::mutex mutex_;  // one call at a time touches the sessions
  sensor::WaitFunction wait_;
  std::map<std::int32_t, std::string> paths_;  // open handles
  std::map<std::string, std::shared_ptr<sensor::SensorSession>> sessions_;
};

}  // namespace kestrova::vintaro
