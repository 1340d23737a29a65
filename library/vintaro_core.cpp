#include "vintaro_core.h"

#include <memory>

#include "hid_unit.h"

namespace kestrova::vintaro {

using sensor::DeviceForHandle;
using sensor::ExchangeStatus;
using sensor::kInvalidHandle;

// Every handle is looked up in the sensor's handle table. A handle that was
// closed or never given out has no device there and is treated like -1, so
// it can never reach another file of the host.

Library::Library(sensor::WaitFunction wait)
    : session_(sensor::LibraryProfile(), std::move(wait)) {}

std::int32_t Library::GetHandle() {
  std::lock_guard lock(mutex_);
  const std::string path = sensor::FindSensorPath(/*matchEither=*/true);
  if (path.empty()) return kInvalidHandle;
  const int handle = sensor::OpenSensor(path);
  if (handle == kInvalidHandle) return kInvalidHandle;

  const auto device = DeviceForHandle(handle);
  if (session_.ReadCoefficients(*device) != ExchangeStatus::Ok) {
    // Coefficients of an earlier device must not be applied to this one's
    // raw values; with none at all no reading is produced.
    session_.SetCoefficients({});
  }
  session_.ReadOffsets(*device);
  return handle;
}

void Library::GetPressureAndTemperature(std::int32_t handle, std::uint8_t oversampling,
                                        double* pressure, double* temperature) {
  std::lock_guard lock(mutex_);
  const auto device = DeviceForHandle(handle);
  if (!device) return;
  const auto values = session_.ReadCompensated(*device, oversampling);
  if (!values) return;  // no answer, device gone, or a zero divisor
  const sensor::SensorOffsets offsets = session_.Offsets();
  if (temperature) *temperature = values->TemperatureC() + offsets.temperature;
  if (pressure) *pressure = values->PressureHpa() + offsets.pressure;
}

void Library::GetOffsets(std::int32_t handle, double* pressure, double* temperature) {
  std::lock_guard lock(mutex_);
  const auto device = DeviceForHandle(handle);
  if (!device) return;
  if (session_.ReadOffsets(*device) != ExchangeStatus::Ok) return;
  const sensor::SensorOffsets offsets = session_.Offsets();
  if (pressure) *pressure = offsets.pressure;
  if (temperature) *temperature = offsets.temperature;
}

void Library::SetOffsets(std::int32_t handle, double pressure, double temperature) {
  enum class Outcome { Sent, NoDevice, OutOfRange } outcome;
  {
    std::lock_guard lock(mutex_);
    const auto device = DeviceForHandle(handle);
    if (!device) {
      outcome = Outcome::NoDevice;
    } else {
      ExchangeStatus status = ExchangeStatus::Ok;
      if (!session_.WriteOffsets(*device, pressure, temperature, &status))
        outcome = Outcome::OutOfRange;
      else
        outcome = status == ExchangeStatus::DeviceGone ? Outcome::NoDevice : Outcome::Sent;
    }
  }
  // The notice waits for the user; other calls need not wait with it.
  switch (outcome) {
    case Outcome::Sent: break;
    case Outcome::NoDevice: sensor::ShowNotice(kNoDeviceText, kNoDeviceCaption); break;
    case Outcome::OutOfRange: sensor::ShowNotice(kRangeText, kRangeCaption); break;
  }
}

void Library::Close(std::int32_t handle) {
  std::lock_guard lock(mutex_);
  sensor::CloseSensor(handle);
}

sensor::SensorCoefficients Library::Coefficients() {
  std::lock_guard lock(mutex_);
  return session_.Coefficients();
}

sensor::SensorOffsets Library::Offsets() {
  std::lock_guard lock(mutex_);
  return session_.Offsets();
}

}  // namespace kestrova::vintaro
