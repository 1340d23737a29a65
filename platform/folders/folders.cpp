#include "folders.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

QString SettingsFolder() {
  return ProgramFolderUnder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString DataFolder() {
  return ProgramFolderUnder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString TempFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (runtime.startsWith('/') && IsPrivateDirectory(runtime)) {
    const QByteArray folder = runtime + "/kestrova";
    if (MakePrivateDirectory(folder)) return WithSeparator(QString::fromLocal8Bit(folder));
  }

  const QByteArray base = QFile::encodeName(QDir::tempPath());
  const QByteArray folder = base + "/kestrova-" + QByteArray::number(static_cast<qulonglong>(::geteuid()));
  if (MakePrivateDirectory(folder)) return WithSeparator(QFile::decodeName(folder));

  // The fixed name is taken by something we cannot trust: a folder of our own
  // with a name nobody could guess, made once per run and temp location.
  static QHash<QByteArray, QByteArray> fallbacks;
  const auto known = fallbacks.constFind(folder);
  if (known != fallbacks.constEnd() && IsPrivateDirectory(*known)) {
    return WithSeparator(QFile::decodeName(*known));
  }
  QByteArray pattern = folder + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  fallbacks.insert(folder, pattern);
  return WithSeparator(QFile::decodeName(pattern));
}

bool OpenFolder(const QString& folder) {
  if (folder.isEmpty() || !QDir(folder).exists()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool OpenUrl(const QUrl& url) {
  return url.isValid() && QDesktopServices::openUrl(url);
}

}  // namespace kestrova::platform
