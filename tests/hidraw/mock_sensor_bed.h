// Made-up USB sensors as the kernel shows them, for the real device path:
// hidapi's hidraw backend, libudev's listing and the USB watcher's udev
// monitor run unchanged against them. umockdev's test bed gives each device
// its sysfs records (the USB device, its interfaces, the HID device, the
// hidraw node) and a /dev/hidrawN node; the program's writes to the node
// come out here and are answered by the simulator's own model of the sensor,
// the one behind the simulated platform, so nothing about the sensor is
// written twice.
//
// The test program runs under umockdev-wrapper (LD_PRELOAD); programs it
// starts inherit the bed through UMOCKDEV_DIR and the preload.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sensor/hid_platform.h"
#include "sensor/hid_unit.h"
#include "tools/sim/sim_model.h"

typedef struct _UMockdevTestbed UMockdevTestbed;

namespace kestrova::testing {

// One made-up USB device.
struct MockUsbDevice {
  std::uint16_t vendorId = sensor::kSensorVendorId;
  std::uint16_t productId = sensor::kSensorProductId;
  std::uint16_t release = 0x0100;
  std::string manufacturer = "Kestrova Test";
  std::string product = "USB Barometer (made up)";
  std::string serial = "MOCK0001";
  // Its HID interfaces in order: the sensor's (a vendor usage page with
  // 8-byte input and output reports, answered by the model) or a keyboard's
  // (never answers).
  enum class Interface { Sensor, Keyboard };
  std::vector<Interface> interfaces{Interface::Sensor};
  sim::ModelConfig model;
  sim::OffsetCodes offsets;
  // A kernel that hands each input report over with its report ID 0 in
  // front: 9 bytes instead of 8.
  bool reportIdInFront = false;
};

class MockSensorBed {
 public:
  // True when this process runs under umockdev's preload.
  static bool Preloaded();

  // An empty bed; UMOCKDEV_DIR names it from now on, for this process and
  // the programs it starts.
  MockSensorBed();
  ~MockSensorBed();
  MockSensorBed(const MockSensorBed&) = delete;
  MockSensorBed& operator=(const MockSensorBed&) = delete;

  const std::string& Root() const { return root_; }

  // Plugs the device in, with the kernel's "add" events (parents first).
  // Returns the device's number for the calls below.
  int Plug(const MockUsbDevice& device);
  // The /dev/hidrawN node of its interface.
  std::string Node(int device, std::size_t interface = 0) const;
  // The USB device's sysfs path (/sys/devices/...).
  std::string UsbPath(int device) const;

  // Pulls it out: it stops answering; with `announce`, the "remove" events
  // (children first); its records and nodes go.
  void Unplug(int device, bool announce = true);
  // Its nodes fail as those of a device pulled out in the middle of an
  // exchange: reads give EIO, poll a hang-up, writes fail. Nothing else goes.
  void FailNodes(int device);
  // It stops answering, but stays.
  void Silence(int device);
  // Who may open its nodes: the device file's mode (owner root). A made-up
  // node starts as 0620, as a terminal: only root opens it.
  void SetNodeMode(int device, mode_t mode);
  // Lets other users read the bed, so that a program run as the ordinary
  // user sees the devices (its own rights on the nodes stay as set).
  void OpenToOthers();

  // The commands the device received, in order (all its interfaces).
  std::vector<sensor::Report> Received(int device) const;
  // The offsets the device keeps.
  sim::OffsetCodes Offsets(int device) const;

 private:
  struct Served;
  struct Device;
  class IoctlThread;

  void Serve(Served& node);
  void Stop(Served& node);

  std::string root_;
  UMockdevTestbed* bed_ = nullptr;
  std::unique_ptr<IoctlThread> ioctls_;
  std::map<int, std::unique_ptr<Device>> devices_;
  mutable std::mutex mutex_;  // the devices' models and what they received
  int nextDevice_ = 1;
  int nextHid_ = 1;
  int nextHidraw_ = 0;
};

}  // namespace kestrova::testing
