#include "platform/files/checked_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kestrova::platform {
namespace {

QString SystemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The path with every link resolved; empty (errno set) when that fails.
QByteArray RealPath(const QByteArray& path) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.constData(), nullptr), &std::free);
  return real ? QByteArray(real.get()) : QByteArray();
}

}  // namespace

QString FileKindText(mode_t mode) {
  if (S_ISDIR(mode)) return QStringLiteral("a folder");
  if (S_ISFIFO(mode)) return QStringLiteral("a FIFO");
  if (S_ISCHR(mode)) return QStringLiteral("a character device");
  if (S_ISBLK(mode)) return QStringLiteral("a block device");
  if (S_ISSOCK(mode)) return QStringLiteral("a socket");
  if (S_ISLNK(mode)) return QStringLiteral("a symbolic link");
  if (S_ISREG(mode)) return QStringLiteral("a file");
  return QStringLiteral("something other than a file");
}

CheckedFile::CheckedFile(const QString& path, Links links, qint64 maxBytes, const char* kind)
    : maxBytes_(maxBytes), kind_(kind) {
  const QByteArray name = QFile::encodeName(path);
  if (name.isEmpty()) {
    Refuse(QStringLiteral("no file name"));
    return;
  }
  // Looked at before it is opened: opening a device or a FIFO can do things
  // (wait for a writer, rewind a tape).
  struct stat info {};
  if (::lstat(name.constData(), &info) != 0) {
    missing_ = errno == ENOENT;
    Refuse(SystemText(errno));
    return;
  }
  QByteArray target = name;
  int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
  if (S_ISLNK(info.st_mode)) {
    switch (links) {
      case Links::NotFollowed: Refuse(QStringLiteral("it is a symbolic link; not followed")); return;
      case Links::InFolder: {
        const QByteArray resolved = RealPath(name);
        if (resolved.isEmpty()) {
          Refuse(QStringLiteral("it is a symbolic link to nothing that can be read (%1)").arg(SystemText(errno)));
          return;
        }
        const QByteArray folder = RealPath(QFile::encodeName(QFileInfo(path).absolutePath()));
        if (folder.isEmpty() || !resolved.startsWith(folder == "/" ? folder : folder + '/')) {
          Refuse(QStringLiteral("it is a symbolic link out of its folder; not followed"));
          return;
        }
        target = resolved;
        break;
      }
      case Links::Followed: flags &= ~O_NOFOLLOW; break;
    }
    if (::stat(target.constData(), &info) != 0) {
      missing_ = false;
      Refuse(QStringLiteral("it is a symbolic link to nothing that can be read (%1)").arg(SystemText(errno)));
      return;
    }
  }
  if (!S_ISREG(info.st_mode)) {
    Refuse(QStringLiteral("it is %1, not a file").arg(FileKindText(info.st_mode)));
    return;
  }
  // O_NONBLOCK: something put in its place between the look and the open
  // does not hold the reader up; it is told apart below.
  fd_ = ::open(target.constData(), flags);
  if (fd_ < 0) {
    const int error = errno;
    if (error == ELOOP)
      Refuse(QStringLiteral("it is a symbolic link; not followed"));
    else
      Refuse(SystemText(error));
    return;
  }
  if (::fstat(fd_, &info_) != 0) {
    Refuse(SystemText(errno));
    return;
  }
  if (!S_ISREG(info_.st_mode)) {
    Refuse(QStringLiteral("it is %1, not a file").arg(FileKindText(info_.st_mode)));
    return;
  }
  if (info_.st_size > maxBytes_) {
    Refuse(LargerThan(info_.st_size));
    return;
  }
  // A regular file reads the same either way; the flag is cleared anyway so
  // that nobody sees EAGAIN from it.
  const int fileFlags = ::fcntl(fd_, F_GETFL);
  if (fileFlags >= 0) ::fcntl(fd_, F_SETFL, fileFlags & ~O_NONBLOCK);
}

CheckedFile::~CheckedFile() {
  if (fd_ >= 0) ::close(fd_);
}

int CheckedFile::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool CheckedFile::Refuse(const QString& reason) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  reason_ = reason;
  return false;
}

QString CheckedFile::LargerThan(qint64 size) const {
  if (kind_) return QStringLiteral("it is larger than any %1 (%2 bytes)").arg(QLatin1String(kind_)).arg(size);
  return QStringLiteral("it is larger than such a file can be (%1 bytes, more than %2)").arg(size).arg(maxBytes_);
}

std::optional<QByteArray> CheckedFile::ReadAll() {
  if (fd_ < 0) return std::nullopt;
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(info_.st_size));
  char piece[65536];
  for (;;) {
    const ssize_t got = ::read(fd_, piece, sizeof piece);
    if (got < 0) {
      if (errno == EINTR) continue;
      Refuse(SystemText(errno));
      return std::nullopt;
    }
    if (got == 0) break;
    // A file that grows while it is read stops at the limit all the same.
    if (bytes.size() + got > maxBytes_) {
      Refuse(LargerThan(bytes.size() + got));
      return std::nullopt;
    }
    bytes.append(piece, got);
  }
  return bytes;
}

std::optional<QByteArray> ReadCheckedFile(const QString& path, Links links, qint64 maxBytes, QString* why,
                                          bool* missing) {
  CheckedFile file(path, links, maxBytes);
  std::optional<QByteArray> bytes = file.ReadAll();
  if (!bytes) {
    if (why) *why = file.Reason();
    if (missing) *missing = file.Missing();
  } else if (missing) {
    *missing = false;
  }
  return bytes;
}

}  // namespace kestrova::platform
