#include "platform/files/atomic_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/files/checked_file.h"

namespace kestrova::platform {

namespace {

QString SystemError(const char* what, int error) {
  return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)));
}

// The process's umask, read without changing it (umask(2) would, for a moment,
// for every thread).
mode_t CurrentUmask() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("Umask:")) {
        bool ok = false;
        const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
        if (ok) return static_cast<mode_t>(value);
      }
    }
  }
  return 022;
}

// An unbuffered sink on a file descriptor. The first failed write is kept: the
// save fails even when the code filling the file ignores a short write.
class FdSink final : public QIODevice {
 public:
  FdSink(int fd, const FileCalls& calls) : fd_(fd), calls_(calls) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  }
  bool isSequential() const override { return true; }
  bool Failed() const { return error_ != 0; }
  int Error() const { return error_; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    if (Failed()) return -1;
    qint64 done = 0;
    while (done < size) {
      const ssize_t n = calls_.write(fd_, data + done, static_cast<size_t>(size - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = n < 0 ? errno : ENOSPC;  // a write of 0 bytes makes no progress: the disk is full
        setErrorString(SystemError("write", error_));
        return -1;
      }
      done += n;
    }
    return done;
  }

 private:
  int fd_;
  const FileCalls& calls_;
  int error_ = 0;
};

}  // namespace

const FileCalls& SystemFileCalls() {
  static const FileCalls calls{&::write, &::fsync};
  return calls;
}

bool AtomicFileWriter::Write(const QString& path, const QByteArray& bytes) {
  return Write(path, [&bytes](QIODevice& out) { return out.write(bytes) == bytes.size(); });
}

bool AtomicFileWriter::Write(const QString& path, const Fill& fill) {
  error_.clear();
  if (path.isEmpty()) {
    error_ = QStringLiteral("no file name");
    return false;
  }
  const QByteArray target = QFile::encodeName(path);
  // Only a file is replaced: a FIFO, a device, a socket or a folder at the
  // name is left as it is (a link is replaced by the file, never followed).
  struct stat there {};
  if (::lstat(target.constData(), &there) == 0 && !S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode)) {
    error_ = QStringLiteral("it is %1, not a file; not replaced").arg(FileKindText(there.st_mode));
    return false;
  }
  // A file that is there and may not be written stays as it is: the rename
  // below would replace it whatever its mode says.
  if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
    const int refused = errno;
    struct stat st {};
    if (refused == EACCES && ::stat(target.constData(), &st) == 0 && (st.st_mode & 0222) == 0) {
      error_ = QStringLiteral("the file is read-only (mode %1)").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    } else {
      error_ = SystemError("the file may not be written", refused);
    }
    return false;
  }
  QByteArray temporary = target + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    error_ = SystemError("cannot create a file beside the target", errno);
    return false;
  }
  auto fail = [&](const QString& why, bool open) {
    error_ = why;
    if (open) ::close(fd);
    ::unlink(temporary.constData());
    return false;
  };

  mode_t mode = 0666 & ~CurrentUmask();
  struct stat old {};
  if (mode_) {
    mode = *mode_;
  } else if (::stat(target.constData(), &old) == 0) {
    mode = old.st_mode & 07777;
  }
  if (::fchmod(fd, mode) != 0) return fail(SystemError("chmod", errno), true);

  FdSink sink(fd, calls_);
  const bool filled = fill(sink);
  if (sink.Failed()) return fail(sink.errorString(), true);
  if (!filled) return fail(QStringLiteral("the content could not be produced"), true);

  int synced;
  do synced = calls_.fsync(fd);
  while (synced != 0 && errno == EINTR);
  if (synced != 0) return fail(SystemError("fsync", errno), true);
  if (::close(fd) != 0) return fail(SystemError("close", errno), false);
  if (::rename(temporary.constData(), target.constData()) != 0) {
    return fail(SystemError("rename", errno), false);
  }
  // Make the rename itself last; the new file is in place either way.
  const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
  const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    (void)::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
  AtomicFileWriter writer;
  const bool ok = writer.Write(path, bytes);
  if (!ok && error) *error = writer.ErrorString();
  return ok;
}

bool WriteFileAtomically(const QString& path, const AtomicFileWriter::Fill& fill, QString* error) {
  AtomicFileWriter writer;
  const bool ok = writer.Write(path, fill);
  if (!ok && error) *error = writer.ErrorString();
  return ok;
}

bool WriteNamedFile(const QString& path, const AtomicFileWriter::Fill& fill, QString* error) {
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (path.isEmpty()) return fail(QStringLiteral("no file name"));
  QString resolved = path;
  struct stat info {};
  const QByteArray name = QFile::encodeName(path);
  if (::lstat(name.constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
    // Named by the user: the link leads to the file meant.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(name.constData(), nullptr), &std::free);
    resolved = real ? QFile::decodeName(real.get()) : QFileInfo(path).symLinkTarget();
  }
  const QByteArray target = QFile::encodeName(resolved);
  if (::stat(target.constData(), &info) != 0) {
    if (errno != ENOENT) return fail(SystemError("stat", errno));
    return WriteFileAtomically(resolved, fill, error);
  }
  if (S_ISREG(info.st_mode)) return WriteFileAtomically(resolved, fill, error);
  if (!S_ISFIFO(info.st_mode) && !S_ISCHR(info.st_mode))
    return fail(QStringLiteral("it is %1; not written").arg(FileKindText(info.st_mode)));

  int fd = ::open(target.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // A FIFO that nobody reads yet: the writer waits for its reader.
  if (fd < 0 && errno == ENXIO) fd = ::open(target.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(SystemError("open", errno));
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || (!S_ISFIFO(opened.st_mode) && !S_ISCHR(opened.st_mode))) {
    ::close(fd);
    return fail(QStringLiteral("it changed while it was opened; not written"));
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FdSink sink(fd, SystemFileCalls());
  const bool filled = fill(sink);
  const bool closed = ::close(fd) == 0 || errno == EINTR;
  if (sink.Failed()) return fail(sink.errorString());
  if (!filled) return fail(QStringLiteral("the content could not be produced"));
  if (!closed) return fail(SystemError("close", errno));
  return true;
}

}  // namespace kestrova::platform
