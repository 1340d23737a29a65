#include "station/journal/day_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/log/log.h"

namespace kestrova::station::journal {
namespace {

using namespace formats;

// 0, or the errno of the write that failed.
int WriteAll(int fd, const QByteArray& bytes) {
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    p += n;
    left -= n;
  }
  return 0;
}

}  // namespace

QString DefaultJournalFolder() {
  const QString state = qEnvironmentVariable("XDG_STATE_HOME");
  if (!state.isEmpty() && QDir::isAbsolutePath(state)) return QDir::cleanPath(state) + "/kestrova";
  const QString home = qEnvironmentVariable("HOME");
  if (home.isEmpty()) return {};
  return QDir::cleanPath(home) + "/.local/state/kestrova";
}

DayJournal::DayJournal(QString folder, JournalLog log, bool sync)
    : folder_(std::move(folder)),
      log_(log ? std::move(log)
               : JournalLog([](const QString& line) { platform::Log(platform::LogPriority::Warning, line); })),
      sync_(sync) {}

DayJournal::~DayJournal() { Close(); }

void DayJournal::Close() {
  if (fd_ >= 0) ::close(fd_);
  if (folderFd_ >= 0) ::close(folderFd_);
  fd_ = -1;
  folderFd_ = -1;
  openDay_ = QDate();
}

bool DayJournal::Fail(const QString& what, const QString& reason) {
  if (!failing_ && log_) log_(what + ": " + reason);
  failing_ = true;
  Close();
  return false;
}

bool DayJournal::OpenFor(const QDate& day) {
  if (fd_ >= 0 && openDay_ == day) return true;
  Close();
  const QString path = JournalPath(folder_, day);
  QString why;
  folderFd_ = OpenJournalFolder(folder_, true, &why);
  if (folderFd_ < 0) return Fail("cannot use the journal folder " + folder_, why);
  const QByteArray name = JournalName(day);

  // Each thing in the journal's place that is not a journal of ours is moved
  // aside once, and a fresh journal started.
  bool movedAside = false;
  auto moveAside = [&](const char* reason, const QString& what) {
    if (movedAside) return false;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    const QByteArray aside = MoveAside(folderFd_, name, reason, &why);
    if (aside.isEmpty()) return false;
    if (log_) log_("the journal " + path + " " + what + "; moved to " + QFile::decodeName(aside));
    movedAside = true;
    return true;
  };
  struct stat info {};
  for (;;) {
    if (::fstatat(folderFd_, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode)) {
      const QString what = S_ISLNK(info.st_mode) ? "is a symbolic link" : "is not a file";
      if (!moveAside("not-a-file", what)) return Fail("cannot use the journal " + path + " (" + what + ")", why);
      continue;
    }
    // O_NONBLOCK: a fifo put in its place between the look and the open does
    // not hold the station up; it is told apart below.
    fd_ =
        ::openat(folderFd_, name.constData(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd_ < 0) return Fail("cannot open the journal " + path, SystemReason(errno));
    if (::fstat(fd_, &info) != 0) return Fail("cannot open the journal " + path, SystemReason(errno));
    if (!S_ISREG(info.st_mode)) return Fail("cannot use the journal " + path, "it is not a file");
    if (info.st_size == 0) break;
    // A journal of an earlier run today. One of another format is moved
    // aside, not mixed with ours; a torn last line gets its end, so the next
    // entry starts a line of its own.
    const QByteArray header = JournalHeaderLine();
    QByteArray first(header.size(), '\0');
    const ssize_t got = ::pread(fd_, first.data(), static_cast<size_t>(first.size()), 0);
    if (got >= 0 && got < header.size() && header.startsWith(first.first(got))) {
      // The header itself was cut short: nothing else is in the file.
      if (::ftruncate(fd_, 0) != 0) return Fail("cannot write the journal " + path, SystemReason(errno));
      info.st_size = 0;
      break;
    }
    if (got != header.size() || first != header) {
      if (!moveAside("other", "is of another format"))
        return Fail("cannot move aside the journal " + path + " of another format", why);
      continue;
    }
    char last = '\n';
    if (::pread(fd_, &last, 1, info.st_size - 1) == 1 && last != '\n') {
      if (const int error = WriteAll(fd_, "\n")) return Fail("cannot write the journal " + path, SystemReason(error));
    }
    break;
  }
  if (info.st_size == 0) {
    // A fresh journal: the header, durable with the file's name. Its
    // contents are ours from here on.
    if (const int error = WriteAll(fd_, JournalHeaderLine()))
      return Fail("cannot write the journal " + path, SystemReason(error));
    if (sync_ && ::fdatasync(fd_) != 0) return Fail("cannot write the journal " + path, SystemReason(errno));
    known_[day] = {FileIdOf(info), {}};
  }
  if (sync_ && (info.st_size == 0 || movedAside)) SyncFolder(folderFd_);
  openDay_ = day;
  return true;
}

bool DayJournal::Append(const QDate& day, const JournalEntry& entry) { return AppendLine(day, EncodeEntry(entry)); }

bool DayJournal::MarkFilesWritten(const QDate& day, const QDateTime& time) {
  if (fd_ < 0 || openDay_ != day) {
    // No journal of the day: there is nothing its files could lack.
    struct stat info {};
    if (::lstat(QFile::encodeName(JournalPath(folder_, day)).constData(), &info) != 0 && errno == ENOENT) return true;
  }
  return AppendLine(day, EncodeFilesWrittenMark(time));
}

bool DayJournal::AppendLine(const QDate& day, const QByteArray& line) {
  if (!OpenFor(day)) return false;
  const off_t before = ::lseek(fd_, 0, SEEK_END);
  if (const int error = WriteAll(fd_, line)) {
    // Half a line would run into the next entry's: cut it off again.
    if (before >= 0) (void)::ftruncate(fd_, before);
    return Fail("cannot write the journal " + JournalPath(folder_, day), SystemReason(error));
  }
  if (sync_ && ::fdatasync(fd_) != 0)
    return Fail("cannot write the journal " + JournalPath(folder_, day), SystemReason(errno));
  if (failing_ && log_) log_("the journal is written again");
  failing_ = false;
  return true;
}

bool DayJournal::StartAnew(const QDate& day) { return Dispose(day, true); }

bool DayJournal::Retire(const QDate& day) { return Dispose(day, false); }

void DayJournal::Adopt(const QDate& day, const JournalContents& contents) {
  if (contents.state != JournalContents::State::Read || !contents.file.IsValid()) {
    known_.erase(day);
    return;
  }
  QString keepAs;
  if (contents.Damaged()) {
    keepAs = QStringLiteral("damaged");
  } else if (!contents.otherDays.empty()) {
    keepAs = QStringLiteral("other-days");
  }
  known_[day] = {contents.file, keepAs};
}

bool DayJournal::Dispose(const QDate& day, bool startAnew) {
  if (openDay_ == day) Close();
  const QString path = JournalPath(folder_, day);
  auto complain = [this, &path](const QString& what) {
    if (log_) log_("the journal " + path + " " + what);
    return false;
  };
  const auto known = known_.find(day);
  const Known was = known != known_.end() ? known->second : Known{};
  known_.erase(day);

  QString why;
  const int folderFd = OpenJournalFolder(folder_, false, &why);
  if (folderFd < 0) {
    if (errno == ENOENT) return true;  // no folder, no journal
    return complain("cannot be reached: " + why);
  }
  const auto closeFolder = qScopeGuard([folderFd] { ::close(folderFd); });
  const QByteArray name = JournalName(day);
  struct stat info {};
  if (::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;
    return complain("cannot be reached: " + SystemReason(errno));
  }
  const bool read = S_ISREG(info.st_mode) && was.file.IsValid() && FileIdOf(info) == was.file;
  QByteArray keepAs;
  if (!read) {
    // Never read (unreadable, a link, or another file by now): its contents
    // may be all there is of them.
    if (!startAnew) return complain("was never read; it is kept where it is");
    keepAs = "unread";
  } else {
    keepAs = was.keepAs.toLatin1();
  }
  if (keepAs.isEmpty()) {
    if (::unlinkat(folderFd, name.constData(), 0) != 0) return complain("cannot be removed: " + SystemReason(errno));
  } else {
    const QByteArray aside = MoveAside(folderFd, name, keepAs.constData(), &why);
    if (aside.isEmpty()) return complain("cannot be moved aside: " + why + "; it is kept where it is");
    complain("is kept as " + QFile::decodeName(aside));
  }
  if (sync_) SyncFolder(folderFd);
  return true;
}

}  // namespace kestrova::station::journal
