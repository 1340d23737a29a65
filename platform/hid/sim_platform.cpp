// Simulated devices: one Unix SOCK_SEQPACKET socket per device, see sim_wire.h.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>

#include "platform/hid/exchange_lock.h"
#include "platform/hid/hid_platforms.h"
#include "platform/hid/sim_wire.h"

namespace kestrova::platform {
namespace {

using sensor::HidAttributes;
using sensor::HidDevice;
using sensor::HidStatus;
using sensor::HidString;
using sensor::Report;
using Clock = std::chrono::steady_clock;

// How long an attribute or string query waits for the device's answer.
constexpr int kInfoTimeoutMs = 500;
// Input reports kept while an info answer is awaited (like the kernel's queue).
constexpr std::size_t kMaxQueuedReports = 64;

class SimDevice final : public HidDevice {
 public:
  SimDevice(int fd, std::string lockPath) : fd_(fd), lockPath_(std::move(lockPath)) {}
  ~SimDevice() override { close(fd_); }
  SimDevice(const SimDevice&) = delete;
  SimDevice& operator=(const SimDevice&) = delete;

  HidStatus Write(const Report& report) override {
    if (gone_) return HidStatus::NoDevice;
    std::array<std::uint8_t, simwire::kReportPacketSize> packet{};
    packet[0] = static_cast<std::uint8_t>(simwire::kWrite);
    std::copy(report.begin(), report.end(), packet.begin() + 1);
    return Send(packet.data(), packet.size());
  }

  HidStatus Read(Report& report, int timeoutMs) override {
    if (!queued_.empty()) {
      report = queued_.front();
      queued_.pop_front();
      return HidStatus::Ok;
    }
    if (gone_) return HidStatus::NoDevice;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
      std::size_t size = 0;
      HidStatus status = Receive(timeoutMs < 0 ? -1 : RemainingMs(deadline), size);
      if (status != HidStatus::Ok) return status;
      if (buffer_[0] != static_cast<std::uint8_t>(simwire::kReport)) continue;  // not an input report
      if (size != simwire::kReportPacketSize) return HidStatus::IoError;
      std::copy(buffer_.begin() + 1, buffer_.begin() + simwire::kReportPacketSize, report.begin());
      return HidStatus::Ok;
    }
  }

  // A socket cannot be locked, so the lock is a file beside the device's
  // entry (see sim_wire.h); opened at the first exchange.
  sensor::ExchangeLock* Lock() override {
    if (!lockOpened_) {
      lock_ = OpenExchangeLock(lockPath_, /*create=*/true);
      lockOpened_ = true;
    }
    return lock_.get();
  }

  // Asks the device for its attributes and strings. Input reports arriving
  // meanwhile are kept for Read.
  std::optional<simwire::DeviceInfo> Info() {
    if (gone_) return std::nullopt;
    const std::uint8_t request = static_cast<std::uint8_t>(simwire::kInfo);
    if (Send(&request, 1) != HidStatus::Ok) return std::nullopt;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kInfoTimeoutMs);
    for (;;) {
      std::size_t size = 0;
      if (Receive(RemainingMs(deadline), size) != HidStatus::Ok) return std::nullopt;
      if (buffer_[0] == static_cast<std::uint8_t>(simwire::kInfo)) {
        return simwire::DecodeInfo(buffer_.data(), size);
      }
      if (buffer_[0] == static_cast<std::uint8_t>(simwire::kReport) && size == simwire::kReportPacketSize) {
        if (queued_.size() == kMaxQueuedReports) queued_.pop_front();
        Report r{};
        std::copy(buffer_.begin() + 1, buffer_.begin() + simwire::kReportPacketSize, r.begin());
        queued_.push_back(r);
      }
    }
  }

 private:
  static int RemainingMs(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
  }

  HidStatus Send(const std::uint8_t* data, std::size_t size) {
    ssize_t sent;
    do {
      sent = send(fd_, data, size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
      if (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN) {
        gone_ = true;
        return HidStatus::NoDevice;
      }
      return HidStatus::IoError;
    }
    return static_cast<std::size_t>(sent) == size ? HidStatus::Ok : HidStatus::IoError;
  }

  // One packet into buffer_, waiting at most timeoutMs (-1: no limit).
  HidStatus Receive(int timeoutMs, std::size_t& size) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
      pollfd pfd{fd_, POLLIN, 0};
      int ready = poll(&pfd, 1, timeoutMs < 0 ? -1 : RemainingMs(deadline));
      if (ready < 0) {
        if (errno == EINTR) continue;
        return HidStatus::IoError;
      }
      if (ready == 0) return HidStatus::Timeout;
      ssize_t got = recv(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
      if (got > 0) {
        size = static_cast<std::size_t>(got);
        return HidStatus::Ok;
      }
      if (got == 0 || errno == ECONNRESET || errno == ENOTCONN) {
        gone_ = true;  // the simulator closed the connection: unplugged
        return HidStatus::NoDevice;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return HidStatus::IoError;
    }
  }

  int fd_;
  std::string lockPath_;
  bool lockOpened_ = false;
  std::unique_ptr<sensor::ExchangeLock> lock_;
  bool gone_ = false;
  std::array<std::uint8_t, simwire::kMaxPacket> buffer_{};
  std::deque<Report> queued_;
};

std::string WithoutTrailingSlashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

class SimulatedPlatform final : public sensor::HidPlatform {
 public:
  explicit SimulatedPlatform(std::string dir) : dir_(WithoutTrailingSlashes(std::move(dir))) {}

  std::optional<std::vector<std::string>> ListPaths() override {
    std::vector<std::string> names;
    DIR* d = opendir(dir_.c_str());
    if (d == nullptr) {
      // No directory yet: no simulated device has been started.
      if (errno == ENOENT) return names;
      return std::nullopt;
    }
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;  // ".", ".." and entries not yet published
      struct stat st {};
      if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(st.st_mode)) {
        names.emplace_back(e->d_name);
      }
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    paths.reserve(names.size());
    const std::string base = dir_ == "/" ? "" : dir_;
    for (const std::string& name : names) {
      paths.push_back(simwire::kPathPrefix + base + "/" + name);
    }
    return paths;
  }

  std::unique_ptr<HidDevice> Open(const std::string& path) override {
    if (!IsSimulatedPath(path)) return nullptr;
    const std::string socketPath = path.substr(std::strlen(simwire::kPathPrefix));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (socketPath.empty() || socketPath.size() >= sizeof(addr.sun_path)) return nullptr;
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    int rc;
    do {
      rc = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
      close(fd);
      return nullptr;
    }
    return std::make_unique<SimDevice>(fd, simwire::LockFilePath(socketPath));
  }

  std::optional<HidAttributes> Attributes(HidDevice& device) override {
    auto* dev = dynamic_cast<SimDevice*>(&device);
    if (dev == nullptr) return std::nullopt;
    auto info = dev->Info();
    if (!info) return std::nullopt;
    return HidAttributes{info->vendorId, info->productId, info->versionNumber};
  }

  std::optional<std::string> String(HidDevice& device, HidString which) override {
    auto* dev = dynamic_cast<SimDevice*>(&device);
    if (dev == nullptr) return std::nullopt;
    auto info = dev->Info();
    if (!info) return std::nullopt;
    switch (which) {
      case HidString::Manufacturer: return info->manufacturer;
      case HidString::Product: return info->product;
      case HidString::SerialNumber: return info->serialNumber;
    }
    return std::nullopt;
  }

 private:
  std::string dir_;
};

}  // namespace

bool IsSimulatedPath(const std::string& path) { return path.rfind(simwire::kPathPrefix, 0) == 0; }

std::unique_ptr<sensor::HidPlatform> MakeSimulatedPlatform(std::string dir) {
  return std::make_unique<SimulatedPlatform>(std::move(dir));
}

}  // namespace kestrova::platform
