// The sensor on a thread of its own. The station hands it a request and goes
// on; the worker does the exchanges (with their fixed waits and timeouts)
// and hands the result back on the thread that made the request, in the
// order the requests were made. Nothing on the station's thread ever waits
// for the sensor, and no event loop runs inside an exchange.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/threads/serial_worker.h"
#include "sensor/hid_unit.h"
#include "sensor/sensor_types.h"

namespace kestrova::station {

class StationSensor;

// Where the sensor stands after a request.
enum class SensorState {
  NotFound,      // no sensor with our IDs is plugged in
  NotAnswering,  // found and open, but its last reading brought nothing
  Measuring,     // open, and its last reading (if any) answered
};

// What a search for the sensor found.
struct SensorOpened {
  bool open = false;
  bool found = false;  // a sensor with our IDs is there (it may still refuse to open)
  QString path;        // its device node; empty when none was found
  sensor::SensorOffsets offsets;
  QString serialNumber;  // empty when none or not open
};

// One averaged reading, without offsets, and the offsets kept in the sensor
// at that moment.
struct SensorReadingResult {
  std::optional<sensor::SensorReading> reading;
  sensor::SensorOffsets offsets;
  bool open = false;  // the sensor was open for the reading
};

// The device's strings, for the hardware information.
struct SensorDeviceInfo {
  bool open = false;
  QString product, manufacturer, serialNumber;
  std::uint16_t version = 0;
};

class SensorWorker : public QObject {
  Q_OBJECT
 public:
  // `hid` is the transport the worker finds and opens the sensor on; its
  // notices (a device that cannot be opened) are handed to `notice` on this
  // object's thread.
  explicit SensorWorker(sensor::HidAccess hid, QObject* parent = nullptr);
  // Finishes the request under way, drops the rest, closes the sensor and
  // ends the thread.
  ~SensorWorker() override;
  SensorWorker(const SensorWorker&) = delete;
  SensorWorker& operator=(const SensorWorker&) = delete;

  // Each request returns at once; `done` runs on this object's thread when
  // the request has been carried out (never when the worker is destroyed
  // first).
  // Finds and opens the sensor (closing the one open before) and reads its
  // offsets and coefficients.
  void Open(std::function<void(const SensorOpened&)> done = {});
  // Closes the sensor and forgets its path.
  void Close(std::function<void()> done = {});
  // The mean of `count` readings.
  void Read(int count, std::function<void(const SensorReadingResult&)> done);
  // Writes the offsets into the sensor; `written` false when they were
  // refused (out of range, no sensor, no answer). `offsets` are the ones the
  // sensor keeps now.
  void WriteOffsets(long double pressure, long double temperature,
                    std::function<void(bool written, const sensor::SensorOffsets& offsets)> done);
  void ReadDeviceInfo(std::function<void(const SensorDeviceInfo&)> done);

  // Requests made and not yet answered.
  int Pending() const { return pending_; }
  bool Busy() const { return pending_ > 0; }

 signals:
  // The sensor layer has something to tell the user (text, caption).
  void notice(const QString& text, const QString& caption);
  // The last request was answered and none is waiting.
  void idle();

 private:
  // Runs `work` on the worker's thread, then `deliver` with its result here.
  template <typename Result>
  void Submit(std::function<Result(StationSensor&)> work, std::function<void(const Result&)> done);

  std::unique_ptr<StationSensor> sensor_;  // used on the worker's thread only
  int pending_ = 0;
  platform::SerialWorker worker_{"sensor"};
};

}  // namespace kestrova::station
