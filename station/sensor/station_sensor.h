// The station's connection to the sensor: the path and handle, the station's
// protocol session, and the reading operations. Its waits are plain sleeps:
// it runs on the sensor worker's thread (sensor_worker.h), where nothing
// else waits for it.
#pragma once

#include <optional>
#include <string>

#include "sensor/hid_unit.h"
#include "sensor/protocol.h"
#include "sensor/sensor_types.h"

namespace kestrova::station {

class StationSensor {
 public:
  // The station's own HID transport and notices; the sensor layer's
  // process-wide ones are the library's.
  explicit StationSensor(sensor::HidAccess hid);
  // Lets go of the handle (a window destroyed without its close sequence).
  ~StationSensor();
  StationSensor(const StationSensor&) = delete;
  StationSensor& operator=(const StationSensor&) = delete;

  // Finds the sensor (both IDs must match) and opens it. A sensor this user
  // may not open keeps its path without a handle. With a sensor already
  // open, the old handle is closed first.
  void FindAndOpen();
  // Forget the path and close the handle; a reading running at that moment
  // keeps the device until its exchanges have ended.
  void Close();

  bool IsOpen() const;
  const std::string& Path() const { return path_; }
  // The transport the sensor is found and opened on (device information).
  const sensor::HidAccess& Hid() const { return hid_; }
  int Handle() const { return handle_; }

  // Nothing happens unless the sensor is open.
  void ReadSensorOffsets();
  // Reads the coefficients; nothing happens unless the sensor is open.
  void ReadSensorCoefficients();
  // One reading without offsets; nullopt when not open or no answer.
  std::optional<sensor::SensorReading> ReadSensorOnce();
  // The mean of the readings that delivered, of `count`; nullopt when none did.
  std::optional<sensor::SensorReading> ReadAveraged(int count);
  // Range-checked write; false when refused (nothing sent), when the device
  // was gone, or when none is open.
  bool WriteOffsets(long double pressure, long double temperature);

  const sensor::SensorOffsets& Offsets() const { return session_.Offsets(); }
  void SetOffsets(const sensor::SensorOffsets& o) { session_.SetOffsets(o); }

 private:
  sensor::HidAccess hid_;
  std::string path_;
  int handle_ = -1;
  sensor::SensorSession session_;
};

}  // namespace kestrova::station
