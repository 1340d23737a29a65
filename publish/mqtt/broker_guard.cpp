#include "publish/mqtt/broker_guard.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kestrova::publish {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunk = 16 * 1024;
// What libmosquitto wrote that the broker has not taken yet. Beyond it the
// guard reads no more from libmosquitto, whose writes then wait as they
// would on a slow connection.
constexpr std::size_t kMaxToBroker = 256 * 1024;

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }

ssize_t Receive(int fd, char* into, std::size_t size) {
  ssize_t n;
  do {
    n = recv(fd, into, size, 0);
  } while (n < 0 && errno == EINTR);
  return n;
}

ssize_t SendSome(int fd, const std::string& bytes) {
  ssize_t n;
  do {
    n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n;
}

}  // namespace

bool BrokerGuard::Attach(int libraryFd) {
  Detach();
  const int broker = fcntl(libraryFd, F_DUPFD_CLOEXEC, 0);
  if (broker < 0) return false;
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) {
    close(broker);
    return false;
  }
  // libmosquitto's descriptor number now names the pair's end; the
  // connection stays open through `broker` (same file, still non-blocking).
  if (dup3(pair[1], libraryFd, O_CLOEXEC) < 0) {
    close(pair[0]);
    close(pair[1]);
    close(broker);
    return false;
  }
  close(pair[1]);
  local_ = pair[0];
  broker_ = broker;
  credit_ = kAllowance;
  headerBytes_ = 0;
  announced_ = 0;
  bodyLeft_ = 0;
  return true;
}

void BrokerGuard::Refund(std::ptrdiff_t bytes) {
  if (bytes > 0) credit_ = std::min(credit_ + bytes, kAllowance);
}

bool BrokerGuard::FollowPackets(const char* bytes, std::size_t size) {
  if (packetBound_ == 0) return true;
  std::size_t i = 0;
  while (i < size) {
    if (bodyLeft_ > 0) {
      const std::size_t take = std::min(bodyLeft_, size - i);
      bodyLeft_ -= take;
      i += take;
      continue;
    }
    const auto byte = static_cast<unsigned char>(bytes[i++]);
    if (headerBytes_ == 0) {  // the packet type
      headerBytes_ = 1;
      announced_ = 0;
      continue;
    }
    // The remaining length: up to four bytes of seven bits each.
    announced_ |= static_cast<std::size_t>(byte & 0x7F) << (7 * (headerBytes_ - 1));
    ++headerBytes_;
    if (announced_ + static_cast<std::size_t>(headerBytes_) > packetBound_) return false;
    if ((byte & 0x80) != 0) {
      if (headerBytes_ > 4) return false;  // a length MQTT cannot have
      continue;
    }
    bodyLeft_ = announced_;
    headerBytes_ = 0;
  }
  return true;
}

void BrokerGuard::AddPollFds(std::vector<pollfd>& fds) const {
  // A descriptor is watched only for what the guard waits for: one that hung
  // up would otherwise wake every poll.
  if (local_ >= 0) {
    short events = 0;
    if (!libraryClosed_ && toBroker_.size() < kMaxToBroker) events |= POLLIN;
    if (!toLibrary_.empty()) events |= POLLOUT;
    if (events != 0) fds.push_back({local_, events, 0});
  }
  if (broker_ >= 0) {
    short events = 0;
    if (!brokerClosed_) events |= POLLIN;
    if (!toBroker_.empty()) events |= POLLOUT;
    if (events != 0) fds.push_back({broker_, events, 0});
  }
}

void BrokerGuard::Pump() {
  if (local_ < 0) return;
  ReadFromLibrary();
  WriteToBroker();
  ReadFromBroker();
  WriteToLibrary();
  if (brokerClosed_ && toLibrary_.empty()) {
    // libmosquitto reads the end after the last byte the broker sent.
    shutdown(local_, SHUT_WR);
  }
  if (libraryClosed_ && (broker_ < 0 || toBroker_.empty())) {
    if (broker_ >= 0) shutdown(broker_, SHUT_WR);
    Detach();
  }
}

void BrokerGuard::ReadFromLibrary() {
  char chunk[kChunk];
  while (!libraryClosed_ && toBroker_.size() < kMaxToBroker) {
    const ssize_t n = Receive(local_, chunk, sizeof chunk);
    if (n > 0) {
      toBroker_.append(chunk, static_cast<std::size_t>(n));
      // Each byte sent may be answered by one; what was never used does not
      // pile up beyond the allowance.
      credit_ = std::min(credit_ + n, kAllowance);
      continue;
    }
    if (n < 0 && WouldBlock()) return;
    libraryClosed_ = true;
  }
}

void BrokerGuard::WriteToBroker() {
  while (broker_ >= 0 && !toBroker_.empty()) {
    const ssize_t n = SendSome(broker_, toBroker_);
    if (n > 0) {
      toBroker_.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && WouldBlock()) return;
    brokerClosed_ = true;
    CloseBroker();
  }
}

void BrokerGuard::ReadFromBroker() {
  char chunk[kChunk];
  while (broker_ >= 0 && !brokerClosed_) {
    // One byte beyond the credit is enough to know.
    const std::size_t want = std::min<std::size_t>(sizeof chunk, static_cast<std::size_t>(credit_) + 1);
    const ssize_t n = Receive(broker_, chunk, want);
    if (n > 0) {
      if (n > credit_ || !FollowPackets(chunk, static_cast<std::size_t>(n))) {
        exceeded_ = true;
        brokerClosed_ = true;
        CloseBroker();
        return;
      }
      credit_ -= n;
      toLibrary_.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && WouldBlock()) return;
    brokerClosed_ = true;  // the end, or a reset
    CloseBroker();
  }
}

void BrokerGuard::WriteToLibrary() {
  while (!toLibrary_.empty()) {
    const ssize_t n = SendSome(local_, toLibrary_);
    if (n > 0) {
      toLibrary_.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && WouldBlock()) return;
    libraryClosed_ = true;
    toLibrary_.clear();
  }
}

void BrokerGuard::CloseBroker() {
  if (broker_ >= 0) close(broker_);
  broker_ = -1;
  toBroker_.clear();
}

void BrokerGuard::Flush(Clock::time_point until) {
  std::vector<pollfd> fds;
  while (local_ >= 0) {
    Pump();
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    fds.clear();
    AddPollFds(fds);
    if (local_ < 0 || left <= 0 || fds.empty()) break;
    poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(left, 50)));
  }
  Detach();
}

void BrokerGuard::Detach() {
  if (local_ >= 0) close(local_);
  local_ = -1;
  CloseBroker();
  toLibrary_.clear();
  credit_ = 0;
  headerBytes_ = 0;
  announced_ = 0;
  bodyLeft_ = 0;
  libraryClosed_ = brokerClosed_ = exceeded_ = false;
}

}  // namespace kestrova::publish
