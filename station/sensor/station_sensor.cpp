#include "station/sensor/station_sensor.h"

#include <chrono>
#include <thread>

#include "sensor/hid_unit.h"

namespace kestrova::station {
namespace {

void Sleep(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

StationSensor::StationSensor(sensor::HidAccess hid) : hid_(std::move(hid)), session_(sensor::StationProfile(), Sleep) {}

StationSensor::~StationSensor() { Close(); }

void StationSensor::FindAndOpen() {
  if (handle_ != sensor::kInvalidHandle) sensor::CloseSensor(handle_);
  handle_ = sensor::kInvalidHandle;
  path_.clear();
  const auto found = sensor::FindSensors(hid_, false, /*untilOneOpens=*/true);
  if (found.empty()) return;
  // The first sensor that opens; when none does, the first one found keeps
  // the path without a handle: found, but it cannot be opened.
  path_ = found.back().opens ? found.back().listed.path : found.front().listed.path;
  if (found.back().opens) handle_ = sensor::OpenSensor(hid_, path_);
}

void StationSensor::Close() {
  path_.clear();
  if (handle_ != sensor::kInvalidHandle) sensor::CloseSensor(handle_);
  handle_ = sensor::kInvalidHandle;
}

bool StationSensor::IsOpen() const { return !path_.empty() && handle_ != sensor::kInvalidHandle; }

void StationSensor::ReadSensorOffsets() {
  if (!IsOpen()) return;
  if (auto device = sensor::DeviceForHandle(handle_)) session_.ReadOffsets(*device);
}

void StationSensor::ReadSensorCoefficients() {
  if (!IsOpen()) return;
  if (auto device = sensor::DeviceForHandle(handle_)) session_.ReadCoefficients(*device);
}

std::optional<sensor::SensorReading> StationSensor::ReadSensorOnce() {
  if (!IsOpen()) return std::nullopt;
  const auto device = sensor::DeviceForHandle(handle_);
  if (!device) return std::nullopt;
  const auto values = session_.ReadCompensated(*device, sensor::kStationOversampling);
  if (!values) return std::nullopt;
  return sensor::SensorReading{values->PressureHpa(), values->TemperatureC()};
}

std::optional<sensor::SensorReading> StationSensor::ReadAveraged(int count) {
  double pressure = 0, temperature = 0;
  int delivered = 0;
  for (int i = 0; i < count; ++i) {
    const auto r = ReadSensorOnce();
    if (!r) continue;
    pressure += r->pressure;
    temperature += r->temperature;
    ++delivered;
  }
  if (delivered == 0) return std::nullopt;
  return sensor::SensorReading{pressure / delivered, temperature / delivered};
}

bool StationSensor::WriteOffsets(long double pressure, long double temperature) {
  if (!IsOpen()) return false;
  const auto device = sensor::DeviceForHandle(handle_);
  if (!device) return false;
  // The answer carries nothing: the write went through unless it was
  // refused, the device was gone or another program kept it.
  sensor::ExchangeStatus status = sensor::ExchangeStatus::Ok;
  return session_.WriteOffsets(*device, pressure, temperature, &status) &&
         status != sensor::ExchangeStatus::DeviceGone && status != sensor::ExchangeStatus::NotSent;
}

}  // namespace kestrova::station
