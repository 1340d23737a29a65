#include "station/sensor/sensor_worker.h"

#include <exception>

#include "platform/log/log.h"
#include "platform/threads/answer.h"
#include "station/sensor/station_sensor.h"

namespace kestrova::station {

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

SensorWorker::SensorWorker(sensor::HidAccess hid, QObject* parent) : QObject(parent) {
  // The sensor layer's notices come from the worker's thread; the user is
  // told on ours.
  hid.notice = [this](const std::string& text, const std::string& caption) {
    QMetaObject::invokeMethod(
        this, [this, t = Text(text), c = Text(caption)] { emit notice(t, c); }, Qt::QueuedConnection);
  };
  sensor_ = std::make_unique<StationSensor>(std::move(hid));
}

SensorWorker::~SensorWorker() {
  // The request under way ends normally; those still queued are dropped.
  worker_.Stop();
  sensor_->Close();
}

template <typename Result>
void SensorWorker::Submit(std::function<Result(StationSensor&)> work, std::function<void(const Result&)> done) {
  ++pending_;
  StationSensor* sensor = sensor_.get();
  platform::RunThenAnswer(
      worker_, this,
      [sensor, work = std::move(work)] {
        // Whatever escapes an exchange fails the request, not the program.
        Result result{};
        try {
          result = work(*sensor);
        } catch (const std::exception& e) {
          platform::Log(platform::LogPriority::Error, std::string("sensor: an exchange failed: ") + e.what());
        } catch (...) {
          platform::Log(platform::LogPriority::Error, "sensor: an exchange failed");
        }
        return result;
      },
      [this, done = std::move(done)](Result result) {
        --pending_;
        if (done) done(result);
        if (pending_ == 0) emit idle();
      });
}

void SensorWorker::Open(std::function<void(const SensorOpened&)> done) {
  Submit<SensorOpened>(
      [](StationSensor& s) {
        s.FindAndOpen();
        s.ReadSensorOffsets();
        s.ReadSensorCoefficients();
        SensorOpened opened;
        opened.open = s.IsOpen();
        opened.found = !s.Path().empty();
        opened.path = Text(s.Path());
        opened.offsets = s.Offsets();
        if (opened.open) {
          std::string serial;
          sensor::GetHidSerialNumberString(s.Hid(), s.Path(), serial);
          opened.serialNumber = Text(serial);
        }
        return opened;
      },
      std::move(done));
}

void SensorWorker::Close(std::function<void()> done) {
  Submit<bool>(
      [](StationSensor& s) {
        s.Close();
        return true;
      },
      [done = std::move(done)](const bool&) {
        if (done) done();
      });
}

void SensorWorker::Read(int count, std::function<void(const SensorReadingResult&)> done) {
  Submit<SensorReadingResult>(
      [count](StationSensor& s) {
        SensorReadingResult r;
        r.open = s.IsOpen();
        r.reading = s.ReadAveraged(count);
        r.offsets = s.Offsets();
        return r;
      },
      std::move(done));
}

void SensorWorker::WriteOffsets(long double pressure, long double temperature,
                                std::function<void(bool, const sensor::SensorOffsets&)> done) {
  using Written = std::pair<bool, sensor::SensorOffsets>;
  Submit<Written>(
      [pressure, temperature](StationSensor& s) {
        const bool written = s.WriteOffsets(pressure, temperature);
        return Written{written, s.Offsets()};
      },
      [done = std::move(done)](const Written& w) {
        if (done) done(w.first, w.second);
      });
}

void SensorWorker::ReadDeviceInfo(std::function<void(const SensorDeviceInfo&)> done) {
  Submit<SensorDeviceInfo>(
      [](StationSensor& s) {
        SensorDeviceInfo info;
        info.open = s.IsOpen();
        if (!info.open) return info;
        const std::string& path = s.Path();
        info.version = sensor::GetHidVersionNumber(s.Hid(), path);
        std::string product, manufacturer, serial;
        sensor::GetHidProductString(s.Hid(), path, product);
        sensor::GetHidManufacturerString(s.Hid(), path, manufacturer);
        sensor::GetHidSerialNumberString(s.Hid(), path, serial);
        info.product = Text(product);
        info.manufacturer = Text(manufacturer);
        info.serialNumber = Text(serial);
        return info;
      },
      std::move(done));
}

}  // namespace kestrova::station
