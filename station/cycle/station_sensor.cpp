#include "station/cycle/station_sensor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>

#include "sensor/hid_unit.h"

namespace kestrova::station {
namespace {

// Marks a sensor busy for one exchange sequence.
class BusyScope {
 public:
  explicit BusyScope(int& busy) : busy_(busy) { ++busy_; }
  ~BusyScope() { --busy_; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  int& busy_;
};

}  // namespace

void WaitWithMessages(unsigned ms) {
  // Events are handled as they come and the thread sleeps in between; a
  // quit request ends a nested loop early, so the wait goes on until the
  // deadline whatever happens meanwhile.
  QDeadlineTimer deadline(ms, Qt::PreciseTimer);
  while (!deadline.hasExpired()) {
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(qMax<qint64>(deadline.remainingTime(), 0)), Qt::PreciseTimer,
                       &loop, &QEventLoop::quit);
    loop.exec();
  }
}

StationSensor::StationSensor(sensor::HidAccess hid)
    : hid_(std::move(hid)), session_(sensor::StationProfile(), WaitWithMessages) {}

StationSensor::~StationSensor() { Close(); }

void StationSensor::FindAndOpen() {
  if (handle_ != sensor::kInvalidHandle) sensor::CloseSensor(handle_);
  handle_ = sensor::kInvalidHandle;
  path_ = sensor::FindSensorPath(hid_, false);
  if (!path_.empty()) handle_ = sensor::OpenSensor(hid_, path_);
}

void StationSensor::Close() {
  path_.clear();
  if (handle_ != sensor::kInvalidHandle) sensor::CloseSensor(handle_);
  handle_ = sensor::kInvalidHandle;
}

bool StationSensor::IsOpen() const {
  return !path_.empty() && handle_ != sensor::kInvalidHandle;
}

void StationSensor::ReadSensorOffsets() {
  if (!IsOpen() || Busy()) return;
  const BusyScope busy(busy_);
  if (auto device = sensor::DeviceForHandle(handle_)) session_.ReadOffsets(*device);
}

void StationSensor::ReadSensorCoefficients(const std::function<void()>& onRead) {
  if (!IsOpen()) return;
  if (!Busy()) {
    const BusyScope busy(busy_);
    if (auto device = sensor::DeviceForHandle(handle_)) session_.ReadCoefficients(*device);
  }
  if (onRead) onRead();
}

std::optional<sensor::SensorReading> StationSensor::ReadSensorOnce() {
  if (!IsOpen() || Busy()) return std::nullopt;
  const BusyScope busy(busy_);
  // Held for the whole exchange sequence: an unplug handled during a wait
  // closes the handle, but the device object lives until we let go.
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
  if (!IsOpen() || Busy()) return false;
  const BusyScope busy(busy_);
  const auto device = sensor::DeviceForHandle(handle_);
  if (!device) return false;
  return session_.WriteOffsets(*device, pressure, temperature);
}

}  // namespace kestrova::station
