#include "platform/usb/usb_watcher.h"

#include <libudev.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include "platform/hid/hid_platforms.h"
#include "platform/hid/sim_wire.h"

namespace kestrova::platform {

struct TUsbClass::Udev {
  udev* context = nullptr;
  udev_monitor* monitor = nullptr;
  std::unique_ptr<QSocketNotifier> notifier;
  ~Udev() {
    notifier.reset();
    if (monitor) udev_monitor_unref(monitor);
    if (context) udev_unref(context);
  }
};

TUsbClass::TUsbClass(QObject* parent) : QObject(parent) {
  StartUdev();
  StartSimulatedDirectory();
}

TUsbClass::~TUsbClass() = default;

void TUsbClass::Notify(bool arrival, std::uint16_t vendorId, std::uint16_t productId) {
  const TUsbNotifyEvent& handler = arrival ? OnUsbArrival : OnUsbRemoval;
  if (handler) handler(this, vendorId, productId);
}

void TUsbClass::StartUdev() {
  auto u = std::make_unique<Udev>();
  u->context = udev_new();
  if (!u->context) return;
  u->monitor = udev_monitor_new_from_netlink(u->context, "udev");
  if (!u->monitor) return;
  udev_monitor_filter_add_match_subsystem_devtype(u->monitor, "usb", "usb_device");
  if (udev_monitor_enable_receiving(u->monitor) < 0) return;
  const int fd = udev_monitor_get_fd(u->monitor);
  if (fd < 0) return;
  u->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  connect(u->notifier.get(), &QSocketNotifier::activated, this, &TUsbClass::ReadUdev);
  udev_ = std::move(u);
}

void TUsbClass::ReadUdev() {
  udev_device* dev = udev_monitor_receive_device(udev_->monitor);
  if (!dev) return;
  const char* action = udev_device_get_action(dev);
  // PRODUCT is "vid/pid/bcd" in hexadecimal, on removals as well.
  const char* product = udev_device_get_property_value(dev, "PRODUCT");
  unsigned vid = 0, pid = 0, bcd = 0;
  const bool arrival = action && QByteArray(action) == "add";
  const bool removal = action && QByteArray(action) == "remove";
  if ((arrival || removal) && product && std::sscanf(product, "%x/%x/%x", &vid, &pid, &bcd) >= 2) {
    Notify(arrival, std::uint16_t(vid), std::uint16_t(pid));
  }
  udev_device_unref(dev);
}

void TUsbClass::StartSimulatedDirectory() {
  simDir_ = qEnvironmentVariable("KESTROVA_SIM_DIR");
  if (simDir_.isEmpty() || !QDir(simDir_).exists()) return;
  ScanSimulatedDirectory(false);
  simWatcher_.addPath(simDir_);
  connect(&simWatcher_, &QFileSystemWatcher::directoryChanged, this, [this] { ScanSimulatedDirectory(true); });
}

void TUsbClass::ScanSimulatedDirectory(bool report) {
  // Entries whose names start with a dot are a simulator's own, not devices.
  const QStringList entries = QDir(simDir_).entryList(QDir::System | QDir::Files, QDir::Name);
  QHash<QString, SimEntry> now;
  auto platform = MakeSimulatedPlatform(simDir_.toStdString());
  for (const QString& entry : entries) {
    const QString path = QDir(simDir_).filePath(entry);
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) continue;
    SimEntry seen;
    seen.fileSystem = st.st_dev;
    seen.inode = st.st_ino;
    seen.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    if (auto known = simDevices_.find(entry); known != simDevices_.end()) {
      if (known.value() == seen) {
        now.insert(entry, known.value());
        continue;
      }
      // Replaced: the device that was there is gone, whatever comes now.
      if (report) Notify(false, known.value().vendorId, known.value().productId);
      simDevices_.erase(known);
    }
    auto device = platform->Open(std::string(simwire::kPathPrefix) + path.toStdString());
    if (!device) continue;
    const auto a = platform->Attributes(*device);
    if (!a) continue;
    seen.vendorId = a->vendorId;
    seen.productId = a->productId;
    now.insert(entry, seen);
    if (report) Notify(true, seen.vendorId, seen.productId);
  }
  for (auto it = simDevices_.cbegin(); it != simDevices_.cend(); ++it) {
    if (!now.contains(it.key()) && report) Notify(false, it.value().vendorId, it.value().productId);
  }
  simDevices_ = std::move(now);
}

}  // namespace kestrova::platform
