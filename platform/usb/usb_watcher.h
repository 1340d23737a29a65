// Arrival and removal of USB devices, delivered on the user-interface thread.
//
// Sources: the kernel's device events (libudev monitor on the "usb"
// subsystem) and, when KESTROVA_SIM_DIR names a directory, simulated sensors
// appearing in or leaving it. Each event carries a device name of the form
// "\\?\USB#VID_vvvv&PID_pppp#instance#{class guid}", which the watcher parses
// for its handlers.
#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace kestrova::platform {

class TUsbClass;

// Sender, DeviceDesc, StorageDeviceDesc, StorageFriendlyName, VendorId, ProductId.
using TUsbNotifyEvent = std::function<void(TUsbClass* sender, const QString& deviceDesc,
                                           const QString& storageDeviceDesc,
                                           const QString& storageFriendlyName, const QString& vendorId,
                                           const QString& productId)>;

class TUsbClass : public QObject {
  Q_OBJECT
 public:
  explicit TUsbClass(QObject* parent = nullptr);
  ~TUsbClass() override;

  TUsbNotifyEvent OnUsbRemoval;
  TUsbNotifyEvent OnUsbArrival;

  // One notification as the platform gives it; also the way tests feed events.
  void Notify(bool arrival, const QString& deviceName);

 private:
  void StartUdev();
  void ReadUdev();
  void StartSimulatedDirectory();
  void ScanSimulatedDirectory(bool report);

  struct Udev;
  std::unique_ptr<Udev> udev_;
  QFileSystemWatcher simWatcher_;
  QString simDir_;
  QHash<QString, QString> simDevices_;  // entry name -> device name
};

}  // namespace kestrova::platform
