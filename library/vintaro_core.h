// The library's state and the work behind its five exported functions.
// One Library serves the whole process (exports.cpp); tests make their own
// with a wait of their choosing and a fake HID platform.
#pragma once

#include <cstdint>
#include <mutex>

#include "protocol.h"

namespace kestrova::vintaro {

inline constexpr char kNoDeviceText[] = "Can not set offset";
inline constexpr char kNoDeviceCaption[] = "No device";
inline constexpr char kRangeText[] = "Value must be between -7.9 and +8";
inline constexpr char kRangeCaption[] = "Error";

class Library {
 public:
  explicit Library(sensor::WaitFunction wait = sensor::PlainWait);

  // Finds the sensor (either ID is enough), opens it, reads the coefficients
  // and then the offsets into the library-wide state. kInvalidHandle when no
  // device was found or it could not be opened.
  std::int32_t GetHandle();

  // Temperature and pressure exchange, compensation, offsets added. The
  // outputs are written only when a reading was produced.
  void GetPressureAndTemperature(std::int32_t handle, std::uint8_t oversampling, double* pressure,
                                 double* temperature);

  // Reads the offsets from the sensor into the outputs and the library-wide state.
  void GetOffsets(std::int32_t handle, double* pressure, double* temperature);

  // Range check, then sends the codes; notices for no device and out of range.
  void SetOffsets(std::int32_t handle, double pressure, double temperature);

  void Close(std::int32_t handle);

  // The library-wide state, for tests.
  sensor::SensorCoefficients Coefficients();
  sensor::SensorOffsets Offsets();

 private:
  std::mutex mutex_;  // one call at a time touches the session
  sensor::SensorSession session_;
};

}  // namespace kestrova::vintaro
