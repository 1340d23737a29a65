#include "platform/folders/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "tests/platform_services/env_guard.h"

namespace kestrova::platform {
namespace {

mode_t Mode(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

bool IsRealDirectory(const QString& path) {
  const QFileInfo info(path);
  return info.isDir() && !info.isSymLink();
}

// A home of its own for each test, with nothing of the XDG set pointing elsewhere.
class Folders : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    home = root.filePath(QStringLiteral("home"));
    tmp = root.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(QDir().mkpath(tmp));
    env.Set("HOME", QFile::encodeName(home));
    env.Set("TMPDIR", QFile::encodeName(tmp));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
      env.Unset(name);
    }
  }

  QString PredictableTemp() const { return tmp + QStringLiteral("/kestrova-") + QString::number(::geteuid()); }

  QTemporaryDir root;
  QString home;
  QString tmp;
  EnvGuard env;
};

TEST_F(Folders, SettingsAndDataAreMadeUnderTheHome) {
  EXPECT_EQ(SettingsFolder(), home + QStringLiteral("/.config/Kestrova/"));
  EXPECT_EQ(DataFolder(), home + QStringLiteral("/Documents/Kestrova/"));
  EXPECT_TRUE(IsRealDirectory(home + QStringLiteral("/.config/Kestrova")));
  EXPECT_TRUE(IsRealDirectory(home + QStringLiteral("/Documents/Kestrova")));
  // Asking again finds them in place.
  EXPECT_EQ(DataFolder(), home + QStringLiteral("/Documents/Kestrova/"));
}

TEST_F(Folders, FollowTheXdgSettings) {
  const QString config = root.filePath(QStringLiteral("config"));
  env.Set("XDG_CONFIG_HOME", QFile::encodeName(config));
  ASSERT_TRUE(QDir().mkpath(config));
  QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
  ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
  dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  dirs.close();

  EXPECT_EQ(SettingsFolder(), config + QStringLiteral("/Kestrova/"));
  EXPECT_EQ(DataFolder(), home + QStringLiteral("/Dokumente/Kestrova/"));
  EXPECT_TRUE(IsRealDirectory(home + QStringLiteral("/Dokumente/Kestrova")));
}

TEST_F(Folders, TempUsesThePrivateRuntimeFolder) {
  const QString runtime = root.filePath(QStringLiteral("runtime"));
  ASSERT_TRUE(QDir().mkpath(runtime));
  ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
  env.Set("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

  EXPECT_EQ(TempFolder(), runtime + QStringLiteral("/kestrova/"));
  EXPECT_EQ(Mode(runtime + QStringLiteral("/kestrova")), 0700u);

  // A runtime folder others may enter is no place for our files.
  ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0755), 0);
  EXPECT_EQ(TempFolder(), home + QStringLiteral("/.cache/Kestrova/runtime/"));
}

// TempFolder as a new start of the program sees it: in a child process, with
// nothing remembered from earlier calls.
QString TempFolderOfAStart() {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return QStringLiteral("<no pipe>");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    const QByteArray folder = QFile::encodeName(TempFolder());
    const bool sent = ::write(pipeFds[1], folder.constData(), folder.size()) == folder.size();
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipeFds[1]);
  QByteArray folder;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) folder.append(buffer, n);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return QStringLiteral("<start failed>");
  return QFile::decodeName(folder);
}

TEST_F(Folders, TempWithoutRuntimeFolderIsTheSamePrivateCacheFolderAtEveryStart) {
  const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0700), 0);
  const QString expected = home + QStringLiteral("/.cache/Kestrova/runtime/");

  // What another user may have put at the name in /tmp a station once used.
  struct Case {
    const char* name;
    std::function<void(const QString&)> plant;
  };
  const Case cases[] = {
      {"nothing planted", [](const QString&) {}},
      {"symbolic link to a folder of another", [&](const QString& at) { ASSERT_TRUE(QFile::link(elsewhere, at)); }},
      {"folder that others may enter",
       [](const QString& at) {
         ASSERT_TRUE(QDir().mkdir(at));
         ASSERT_EQ(::chmod(QFile::encodeName(at).constData(), 0777), 0);
       }},
      {"plain file",
       [](const QString& at) {
         QFile file(at);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
       }},
      {"folder of another user",
       [](const QString& at) {
         ASSERT_TRUE(QDir().mkdir(at));
         ASSERT_EQ(::chmod(QFile::encodeName(at).constData(), 0700), 0);
         if (::geteuid() == 0) ASSERT_EQ(::chown(QFile::encodeName(at).constData(), 65534, 65534), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString fixed = PredictableTemp();
    QFile::remove(fixed);
    QDir(fixed).removeRecursively();
    c.plant(fixed);
    const QStringList tmpBefore = QDir(tmp).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

    const QString first = TempFolderOfAStart();
    EXPECT_EQ(first, expected);
    EXPECT_EQ(TempFolderOfAStart(), first);
    EXPECT_EQ(TempFolder(), first);
    EXPECT_TRUE(IsRealDirectory(first));
    EXPECT_EQ(Mode(first), 0700u);
    // Nothing new in /tmp: no folder left behind per start.
    EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), tmpBefore);
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
  }
}

TEST_F(Folders, TempFollowsTheCacheSettingAndClosesAnOpenFolderOfOurs) {
  const QString cache = root.filePath(QStringLiteral("cache"));
  env.Set("XDG_CACHE_HOME", QFile::encodeName(cache));
  const QString folder = cache + QStringLiteral("/Kestrova/runtime");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);

  EXPECT_EQ(TempFolder(), folder + u'/');
  EXPECT_EQ(Mode(folder), 0700u);
}

TEST_F(Folders, OpenFolderRefusesAMissingFolder) {
  EXPECT_FALSE(OpenFolder(home + QStringLiteral("/gone")));
  EXPECT_FALSE(OpenFolder(QString()));
  EXPECT_FALSE(OpenUrl(QUrl()));
}

}  // namespace
}  // namespace kestrova::platform
