#include "library/vintaro_core.h"

#include <memory>

#include "sensor/hid_unit.h"
#include "sensor/offset_code.h"

namespace kestrova::vintaro {

using sensor::DeviceForHandle;
using sensor::ExchangeStatus;
using sensor::kInvalidHandle;

// Every handle is looked up in the sensor's handle table. A handle that was
// closed or never given out has no device there and is treated like -1, so
// it can never reach another file of the host.
//
// Each device path has its own session (coefficients, offsets, answer
// buffer): a host with two sensors reads each with its own calibration.

Library::Library(sensor::WaitFunction wait) : wait_(std::move(wait)) {}

std::optional<Library::Opened> Library::Find(std::int32_t handle) {
  const auto path = paths_.find(handle);
  if (path == paths_.end()) return std::nullopt;
  auto device = DeviceForHandle(handle);
  if (!device) return std::nullopt;
  return Opened{std::move(device), sessions_.at(path->second)};
}

std::int32_t Library::GetHandle() {
  std::lock_guard lock(mutex_);
  const std::string path = sensor::FindSensorPath(/*matchEither=*/true);
  if (path.empty()) return kInvalidHandle;
  const int handle = sensor::OpenSensor(path);
  if (handle == kInvalidHandle) return kInvalidHandle;

  auto& session = sessions_[path];
  if (!session) session = std::make_shared<sensor::SensorSession>(sensor::LibraryProfile(), wait_);
  paths_[handle] = path;
  const auto device = DeviceForHandle(handle);
  if (session->ReadCoefficients(*device) != ExchangeStatus::Ok) {
    // With no coefficients of this device no reading is produced.
    session->SetCoefficients({});
  }
  session->ReadOffsets(*device);
  return handle;
}

void Library::GetPressureAndTemperature(std::int32_t handle, std::uint8_t oversampling, double* pressure,
                                        double* temperature) {
  std::lock_guard lock(mutex_);
  const auto opened = Find(handle);
  if (!opened) return;
  // Refused outside 0..3 (nothing sent) and without an answer, a device or
  // a divisor.
  const auto values = opened->session->ReadCompensated(*opened->device, oversampling);
  if (!values) return;
  const sensor::SensorOffsets offsets = opened->session->Offsets();
  if (temperature) *temperature = values->TemperatureC() + offsets.temperature;
  if (pressure) *pressure = values->PressureHpa() + offsets.pressure;
}

void Library::GetOffsets(std::int32_t handle, double* pressure, double* temperature) {
  std::lock_guard lock(mutex_);
  const auto opened = Find(handle);
  if (!opened) return;
  if (opened->session->ReadOffsets(*opened->device) != ExchangeStatus::Ok) return;
  const sensor::SensorOffsets offsets = opened->session->Offsets();
  if (pressure) *pressure = offsets.pressure;
  if (temperature) *temperature = offsets.temperature;
}

void Library::SetOffsets(std::int32_t handle, double pressure, double temperature) {
  enum class Outcome { Sent, NoDevice, OutOfRange } outcome;
  {
    std::lock_guard lock(mutex_);
    // -1 means no device at all; any other handle is checked after the values.
    const auto opened = handle == kInvalidHandle ? std::nullopt : Find(handle);
    if (handle == kInvalidHandle) {
      outcome = Outcome::NoDevice;
    } else if (!sensor::OffsetInRange(pressure) || !sensor::OffsetInRange(temperature)) {
      outcome = Outcome::OutOfRange;
    } else if (!opened) {
      outcome = Outcome::NoDevice;
    } else {
      ExchangeStatus status = ExchangeStatus::Ok;
      opened->session->WriteOffsets(*opened->device, pressure, temperature, &status);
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
  const auto path = paths_.find(handle);
  if (path == paths_.end()) return;
  const std::string closedPath = path->second;
  paths_.erase(path);
  // The session goes with the last handle of its path; an open reads it anew.
  for (const auto& [other, otherPath] : paths_)
    if (otherPath == closedPath) return;
  sessions_.erase(closedPath);
}

sensor::SensorCoefficients Library::Coefficients(std::int32_t handle) {
  std::lock_guard lock(mutex_);
  const auto opened = Find(handle);
  return opened ? opened->session->Coefficients() : sensor::SensorCoefficients{};
}

sensor::SensorOffsets Library::Offsets(std::int32_t handle) {
  std::lock_guard lock(mutex_);
  const auto opened = Find(handle);
  return opened ? opened->session->Offsets() : sensor::SensorOffsets{};
}

}  // namespace kestrova::vintaro
