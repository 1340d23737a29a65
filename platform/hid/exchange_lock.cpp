#include "platform/hid/exchange_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kestrova::platform {
namespace {

constexpr off_t kExchangeByte = 0;
constexpr off_t kWaitingByte = 1;

struct flock Range(short type, off_t at) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = at;
  range.l_len = 1;
  range.l_pid = 0;  // must be 0 for open-file-description locks
  return range;
}

class FileExchangeLock final : public sensor::ExchangeLock {
 public:
  explicit FileExchangeLock(int fd) : fd_(fd) {}
  ~FileExchangeLock() override { close(fd_); }
  FileExchangeLock(const FileExchangeLock&) = delete;
  FileExchangeLock& operator=(const FileExchangeLock&) = delete;

  bool TryTake() override {
    if (Set(F_WRLCK, kExchangeByte)) return true;
    // Held by another opening; any other failure leaves the device unlocked.
    return errno != EAGAIN && errno != EACCES;
  }
  void Release() override { Set(F_UNLCK, kExchangeByte); }
  void SetWaiting(bool waiting) override { Set(waiting ? F_RDLCK : F_UNLCK, kWaitingByte); }
  bool OthersWaiting() override {
    // Our own mark never conflicts with a probe of the same opening.
    struct flock probe = Range(F_WRLCK, kWaitingByte);
    return fcntl(fd_, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  }

 private:
  bool Set(short type, off_t at) {
    struct flock range = Range(type, at);
    int rc;
    do {
      rc = fcntl(fd_, F_OFD_SETLK, &range);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
  }

  int fd_;
};

}  // namespace

std::unique_ptr<sensor::ExchangeLock> OpenExchangeLock(const std::string& path, bool create) {
  if (path.empty()) return nullptr;
  const int flags = O_RDWR | O_CLOEXEC | O_NOCTTY | (create ? O_CREAT | O_NOFOLLOW : 0);
  int fd;
  do {
    fd = open(path.c_str(), flags, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  // A system without open-file-description locks says so at the first probe.
  struct flock probe = Range(F_WRLCK, kExchangeByte);
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<FileExchangeLock>(fd);
}

}  // namespace kestrova::platform
