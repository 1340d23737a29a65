// The HID transport as the sensor code sees it: a listing of interface paths,
// the attributes and strings behind a path, and an open device that sends and
// receives 9-byte reports. Implementations live in platform/hid (hidraw through
// hidapi, and the simulated devices); tests plug in their own.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::sensor {

// One report in either direction: byte 0 is the report ID (always 0), bytes 1..8 data.
using Report = std::array<std::uint8_t, 9>;

enum class HidStatus {
  Ok,
  Timeout,   // the device is there but no input report came in time
  IoError,   // the transfer failed (a short write, a read error)
  NoDevice,  // the device is gone (unplugged, connection closed)
};

const char* ToString(HidStatus status);

struct HidAttributes {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint16_t versionNumber = 0;
};

enum class HidString { Manufacturer, Product, SerialNumber };

// An interface as the listing shows it, before anything opens it. The
// system keeps records of its real devices (IDs, strings, the USB interface,
// the report descriptor's top-level usage) that any user may read, also
// for a device node that user may not open; where the listing has no such
// records (`known` false), the device must be opened to be asked.
struct HidListed {
  std::string path;
  bool known = false;
  HidAttributes attributes;
  std::string manufacturer, product, serialNumber;
  int interfaceNumber = -1;     // the USB interface; -1 when not known
  std::uint16_t usagePage = 0;  // the top-level usage page; 0 when not known
};

// Usage pages 0xFF00 to 0xFFFF are the vendor's own: the sensor's reports.
// Any other top-level usage (a keyboard, buttons) is not an interface the
// sensor exchanges on.
constexpr bool IsVendorUsagePage(std::uint16_t usagePage) { return usagePage >= 0xFF00; }

// Answers the sensor still owes on one open interface: commands whose
// exchange stopped waiting. The sensor answers every command once and in
// order, so the next answers that arrive belong to these commands.
struct OwedAnswers {
  int count = 0;
  // When the first command of the current run of unanswered exchanges was
  // written. A sensor that lost an answer would otherwise keep the run going
  // for ever: each answer is taken for the one before, and each exchange
  // then waits in vain for its own.
  std::chrono::steady_clock::time_point firstUnanswered{};
};

// Keeps other programs' exchanges off a device for the length of one
// exchange. Every program that has a device open receives every input report
// it sends, so two programs talking to one sensor at the same time would take
// each other's answers. The lock is advisory and lives on something every
// opener of the device shares (the device node, or a file beside a simulated
// device); each open device holds its own, so two opens of one device in one
// process keep each other out as well.
class ExchangeLock {
 public:
  virtual ~ExchangeLock() = default;
  // Takes the lock unless another open device holds it; never waits. A
  // system that cannot lock at all counts as taken: the device then works as
  // it would without the lock.
  virtual bool TryTake() = 0;
  virtual void Release() = 0;
  // Marks this open device as waiting for the lock, or no longer waiting.
  virtual void SetWaiting(bool waiting) = 0;
  // True while another open device is marked as waiting.
  virtual bool OthersWaiting() = 0;
};

// An open device interface. Closing happens in the destructor.
class HidDevice {
 public:
  virtual ~HidDevice() = default;
  // Kept with the interface because the answers arrive on it (see protocol.h).
  OwedAnswers& Owed() { return owed_; }
  // The lock that keeps other programs' exchanges off this device; nullptr
  // for a device nothing else can reach (the tests' own).
  virtual ExchangeLock* Lock() { return nullptr; }
  // Sends one output report (report ID in byte 0).
  virtual HidStatus Write(const Report& report) = 0;
  // Receives one input report into `report`, waiting at most `timeoutMs`
  // (0 polls). The report ID is put in byte 0 when the platform drops it.
  virtual HidStatus Read(Report& report, int timeoutMs) = 0;

 private:
  OwedAnswers owed_;
};

class HidPlatform {
 public:
  virtual ~HidPlatform() = default;
  // Paths of the present HID interfaces in a stable order; nullopt when the
  // listing itself fails.
  virtual std::optional<std::vector<std::string>> ListPaths() = 0;
  // The same interfaces with what the listing knows of each. Without records
  // of its own a platform knows nothing: the paths of ListPaths().
  virtual std::optional<std::vector<HidListed>> ListDevices() {
    auto paths = ListPaths();
    if (!paths) return std::nullopt;
    std::vector<HidListed> listed;
    listed.reserve(paths->size());
    for (std::string& path : *paths) listed.push_back(HidListed{std::move(path)});
    return listed;
  }
  // Opens `path` for shared reading and writing; nullptr when refused.
  virtual std::unique_ptr<HidDevice> Open(const std::string& path) = 0;
  // Attributes of the device behind an open interface; nullopt on failure.
  virtual std::optional<HidAttributes> Attributes(HidDevice& device) = 0;
  // One of the three device strings (UTF-8); nullopt on failure.
  virtual std::optional<std::string> String(HidDevice& device, HidString which) = 0;
};

}  // namespace kestrova::sensor
