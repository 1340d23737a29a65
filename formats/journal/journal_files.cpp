#include "formats/journal/journal_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kestrova::formats {

QString JournalPath(const QString& folder, const QDate& day) {
  return folder + "/" + QString::fromLatin1(JournalName(day));
}

QDate JournalDay(const QString& fileName) {
  static const QRegularExpression name(R"(^(\d{4}-\d{2}-\d{2})\.journal$)");
  const auto match = name.match(fileName);
  return match.hasMatch() ? QDate::fromString(match.captured(1), Qt::ISODate) : QDate();
}

QByteArray JournalName(const QDate& day) { return day.toString(Qt::ISODate).toLatin1() + ".journal"; }

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

JournalFileId FileIdOf(const struct stat& info) {
  return {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)};
}

int OpenJournalFolder(const QString& folder, bool create, QString* why) {
  // errno stays as the failure left it (ENOENT: there is no folder).
  auto fail = [why, error = 0](const QString& reason) mutable {
    error = errno;
    if (why) *why = reason;
    errno = error;
    return -1;
  };
  if (folder.isEmpty()) return fail(QStringLiteral("no folder for the journal (no home folder)"));
  const QByteArray path = QFile::encodeName(folder);
  const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(path.constData(), flags);
  if (fd < 0 && errno == ENOENT && create) {
    if (!QDir().mkpath(QFileInfo(folder).absolutePath())) return fail(QStringLiteral("cannot make its parent folder"));
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return fail(SystemReason(errno));
    fd = ::open(path.constData(), flags);
  }
  if (fd < 0) {
    struct stat info {};
    if ((errno == ELOOP || errno == ENOTDIR) && ::lstat(path.constData(), &info) == 0)
      return fail(S_ISLNK(info.st_mode) ? QStringLiteral("it is a symbolic link; not followed")
                                        : QStringLiteral("it is not a folder"));
    return fail(SystemReason(errno));
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return fail(SystemReason(error));
  }
  if (info.st_uid != ::geteuid()) {
    ::close(fd);
    return fail(QStringLiteral("it belongs to another user"));
  }
  if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
    const int error = errno;
    ::close(fd);
    return fail(SystemReason(error));
  }
  return fd;
}

QByteArray MoveAside(int folderFd, const QByteArray& name, const char* reason, QString* why) {
  for (int n = 1; n < 10000; ++n) {
    QByteArray aside = name + '.' + reason;
    if (n > 1) aside += '.' + QByteArray::number(n);
    if (::renameat2(folderFd, name.constData(), folderFd, aside.constData(), RENAME_NOREPLACE) == 0) return aside;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) break;
    // A file system without the no-replace rename: a new link fails when the
    // name is taken, so nothing is replaced either.
    if (::linkat(folderFd, name.constData(), folderFd, aside.constData(), 0) == 0) {
      if (::unlinkat(folderFd, name.constData(), 0) == 0) return aside;
      const int error = errno;
      ::unlinkat(folderFd, aside.constData(), 0);
      errno = error;
      break;
    }
    if (errno == EEXIST) continue;
    break;
  }
  if (why) *why = SystemReason(errno);
  return {};
}

void SyncFolder(int folderFd) {
  if (folderFd >= 0) ::fsync(folderFd);
}

}  // namespace kestrova::formats
