// Arrival and removal of USB devices, delivered on the user-interface thread.
//
// Sources: the kernel's device events (libudev monitor on the "usb"
// subsystem) and, when KESTROVA_SIM_DIR names a directory, simulated sensors
// appearing in or leaving it. Both give the device's vendor and product ID as
// numbers, and the handlers receive them as such (the sensor layer compares
// them with kSensorVendorId and kSensorProductId).
#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace kestrova::platform {

class TUsbClass;

// Sender, vendor ID, product ID.
using TUsbNotifyEvent = std::function<void(TUsbClass* sender, std::uint16_t vendorId, std::uint16_t productId)>;

class TUsbClass : public QObject {
  Q_OBJECT
 public:
  explicit TUsbClass(QObject* parent = nullptr);
  ~TUsbClass() override;

  TUsbNotifyEvent OnUsbRemoval;
  TUsbNotifyEvent OnUsbArrival;

  // One notification as the platform gives it; also the way tests feed events.
  void Notify(bool arrival, std::uint16_t vendorId, std::uint16_t productId);

 private:
  void StartUdev();
  void ReadUdev();
  void StartSimulatedDirectory();
  void ScanSimulatedDirectory(bool report);

  struct Udev;
  std::unique_ptr<Udev> udev_;
  QFileSystemWatcher simWatcher_;
  QString simDir_;
  // A simulated device as last seen. A simulator that was killed leaves its
  // entry behind and the next one replaces it under the same name: the entry's
  // identity tells the two apart.
  struct SimEntry {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    quint64 fileSystem = 0;
    quint64 inode = 0;
    qint64 changedNs = 0;  // status change time: a reused inode number is not the same entry
    bool operator==(const SimEntry& o) const {
      return fileSystem == o.fileSystem && inode == o.inode && changedNs == o.changedNs;
    }
  };
  QHash<QString, SimEntry> simDevices_;  // entry name -> device
};

}  // namespace kestrova::platform
