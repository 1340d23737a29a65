#include "station/journal/day_journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::station::journal {
namespace {

bool WriteAll(int fd, const QByteArray& bytes) {
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= n;
  }
  return true;
}

// A new name in the folder is only safe once the folder itself is synced.
void SyncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The folder with mode 0700. One that exists already (made by another tool,
// or by an older version) is closed to others when it is ours; one that is
// not ours is not used.
bool MakePrivateFolder(const QString& folder) {
  const QFileInfo info(folder);
  const QByteArray path = QFile::encodeName(folder);
  if (!info.isDir()) {
    if (!QDir().mkpath(QFileInfo(folder).absolutePath())) return false;
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  if ((st.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0) return false;
  return true;
}

}  // namespace

JournalLog StderrLog() {
  return [](const QString& line) {
    const QByteArray text = "kestrova: " + line.toLocal8Bit() + "\n";
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
    std::fflush(stderr);
  };
}

QString DefaultJournalFolder() {
  const QString state = qEnvironmentVariable("XDG_STATE_HOME");
  if (!state.isEmpty() && QDir::isAbsolutePath(state)) return QDir::cleanPath(state) + "/kestrova";
  const QString home = qEnvironmentVariable("HOME");
  if (home.isEmpty()) return {};
  return QDir::cleanPath(home) + "/.local/state/kestrova";
}

QString JournalPath(const QString& folder, const QDate& day) {
  return folder + "/" + day.toString(Qt::ISODate) + ".journal";
}

QDate JournalDay(const QString& fileName) {
  static const QRegularExpression name(R"(^(\d{4}-\d{2}-\d{2})\.journal$)");
  const auto match = name.match(fileName);
  return match.hasMatch() ? QDate::fromString(match.captured(1), Qt::ISODate) : QDate();
}

DayJournal::DayJournal(QString folder, JournalLog log, bool sync)
    : folder_(std::move(folder)), log_(std::move(log)), sync_(sync) {}

DayJournal::~DayJournal() { Close(); }

void DayJournal::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  openDay_ = QDate();
}

bool DayJournal::Fail(const QString& what) {
  if (!failing_ && log_) log_(what + ": " + QString::fromLocal8Bit(std::strerror(errno)));
  failing_ = true;
  Close();
  return false;
}

bool DayJournal::OpenFor(const QDate& day, bool truncate) {
  if (fd_ >= 0 && openDay_ == day && !truncate) return true;
  Close();
  const QString path = JournalPath(folder_, day);
  if (folder_.isEmpty() || !MakePrivateFolder(folder_)) {
    if (folder_.isEmpty()) errno = ENOENT;
    return Fail("cannot create the journal folder " + folder_);
  }
  const QByteArray name = QFile::encodeName(path);
  const int flags = O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0);
  fd_ = ::open(name.constData(), flags, 0600);
  if (fd_ < 0) return Fail("cannot open the journal " + path);
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return Fail("cannot open the journal " + path);
  if (info.st_size > 0) {
    // A journal of an earlier run today. One of another format is moved
    // aside, not mixed with ours; a torn last line gets its end, so the next
    // entry starts a line of its own.
    const QByteArray header = JournalHeaderLine();
    QByteArray first(header.size(), '\0');
    const ssize_t got = ::pread(fd_, first.data(), static_cast<size_t>(first.size()), 0);
    if (got >= 0 && got < header.size() && header.startsWith(first.first(got))) {
      // The header itself was cut short: nothing else is in the file.
      if (::ftruncate(fd_, 0) != 0) return Fail("cannot write the journal " + path);
      info.st_size = 0;
    } else if (got != header.size() || first != header) {
      Close();
      const QString aside = path + ".other";
      if (::rename(name.constData(), QFile::encodeName(aside).constData()) != 0)
        return Fail("cannot move aside the journal " + path);
      if (log_) log_("the journal " + path + " is of another format; moved to " + aside);
      return OpenFor(day, truncate);
    }
    char last = '\n';
    if (::pread(fd_, &last, 1, info.st_size - 1) == 1 && last != '\n' && !WriteAll(fd_, "\n"))
      return Fail("cannot write the journal " + path);
  }
  if (info.st_size == 0) {
    // A fresh journal: the header, durable with the file's name.
    if (!WriteAll(fd_, JournalHeaderLine()) || (sync_ && ::fdatasync(fd_) != 0))
      return Fail("cannot write the journal " + path);
    if (sync_) SyncFolder(folder_);
  }
  openDay_ = day;
  return true;
}

bool DayJournal::Append(const QDate& day, const JournalEntry& entry) {
  if (!OpenFor(day, false)) return false;
  if (!WriteAll(fd_, EncodeEntry(entry)) || (sync_ && ::fdatasync(fd_) != 0))
    return Fail("cannot write the journal " + JournalPath(folder_, day));
  if (failing_ && log_) log_("the journal is written again");
  failing_ = false;
  return true;
}

bool DayJournal::StartAnew(const QDate& day) {
  if (!QFileInfo::exists(JournalPath(folder_, day)) && !(fd_ >= 0 && openDay_ == day)) return true;
  return OpenFor(day, true);
}

bool DayJournal::Retire(const QDate& day) {
  if (openDay_ == day) Close();
  const QString path = JournalPath(folder_, day);
  if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
    if (log_) log_("cannot remove the journal " + path + ": " + QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  if (sync_) SyncFolder(folder_);
  return true;
}

}  // namespace kestrova::station::journal
