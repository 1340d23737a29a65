#include "platform/folders/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <cerrno>

namespace kestrova::platform {

namespace {

QString WithSeparator(QString folder) {
  if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
  return folder;
}

// `base` + "/Kestrova", made with all missing parents; the path comes back
// even when it could not be made (later writes into it then fail).
QString ProgramFolderUnder(const QString& base) {
  if (base.isEmpty()) return {};
  const QString folder = QDir::cleanPath(base + QStringLiteral("/Kestrova"));
  QDir().mkpath(folder);
  return WithSeparator(folder);
}

// A real directory (not a link), owned by this user, that nobody else may enter.
bool IsPrivateDirectory(const QByteArray& path) {
  struct stat info {};
  if (::lstat(path.constData(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}

// `path` as a private directory: made with mode 0700 when missing, accepted
// when already there and private, refused otherwise.
bool MakePrivateDirectory(const QByteArray& path) {
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
  // mkdir applies the umask, which can only take bits away; lstat decides.
  return IsPrivateDirectory(path);
}

// A real directory of ours that others may enter (made by hand, or under a
// loose umask by an older version): closed to them. Only for folders inside
// the user's own home, where nobody else can swap the entry in between.
bool RepairOwnDirectory(const QByteArray& path) {
  struct stat info {};
  if (::lstat(path.constData(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
  return ::chmod(path.constData(), 0700) == 0 && IsPrivateDirectory(path);
}

}  // namespace

QString SettingsFolder() {
  return ProgramFolderUnder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString DataFolder() { return ProgramFolderUnder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)); }

QString TempFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (runtime.startsWith('/') && IsPrivateDirectory(runtime)) {
    const QByteArray folder = runtime + "/kestrova";
    if (MakePrivateDirectory(folder)) return WithSeparator(QString::fromLocal8Bit(folder));
  }

  // No runtime folder: a fixed folder in the user's own cache, which nobody
  // else can plant anything in, so every start finds the same one (and with it
  // the single-instance socket). A fixed name in the shared temp folder would
  // not do: another user can take it first.
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (!cache.isEmpty()) {
    const QString parent = ProgramFolderUnder(cache);
    const QByteArray folder = QFile::encodeName(parent + QStringLiteral("runtime"));
    if (MakePrivateDirectory(folder) || RepairOwnDirectory(folder)) {
      return WithSeparator(QFile::decodeName(folder));
    }
  }

  // The cache cannot be written (a read-only home): a folder with a name
  // nobody could guess, made once per run.
  const QByteArray base = QFile::encodeName(QDir::tempPath());
  static QHash<QByteArray, QByteArray> fallbacks;
  const auto known = fallbacks.constFind(base);
  if (known != fallbacks.constEnd() && IsPrivateDirectory(*known)) {
    return WithSeparator(QFile::decodeName(*known));
  }
  QByteArray pattern = base + "/kestrova-" + QByteArray::number(static_cast<qulonglong>(::geteuid())) + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  fallbacks.insert(base, pattern);
  return WithSeparator(QFile::decodeName(pattern));
}

bool OpenFolder(const QString& folder) {
  if (folder.isEmpty() || !QDir(folder).exists()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool OpenUrl(const QUrl& url) { return url.isValid() && QDesktopServices::openUrl(url); }

}  // namespace kestrova::platform
