#include "folders.h"

#include "env_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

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

  QString PredictableTemp() const {
    return tmp + QStringLiteral("/kestrova-") + QString::number(::geteuid());
  }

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
  EXPECT_EQ(TempFolder(), PredictableTemp() + u'/');
}

TEST_F(Folders, TempWithoutRuntimeFolderIsPrivateAndStable) {
  const QString folder = TempFolder();
  EXPECT_EQ(folder, PredictableTemp() + u'/');
  EXPECT_TRUE(IsRealDirectory(folder));
  EXPECT_EQ(Mode(folder), 0700u);
  EXPECT_EQ(TempFolder(), folder);
}

TEST_F(Folders, TempRefusesAFixedNameItCannotTrust) {
  const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0700), 0);

  struct Case {
    const char* name;
    std::function<void(const QString&)> plant;
  };
  const Case cases[] = {
      {"symbolic link to a folder of another",
       [&](const QString& at) { ASSERT_TRUE(QFile::link(elsewhere, at)); }},
      {"folder that others may enter",
       [&](const QString& at) {
         ASSERT_TRUE(QDir().mkdir(at));
         ASSERT_EQ(::chmod(QFile::encodeName(at).constData(), 0777), 0);
       }},
      {"plain file", [&](const QString& at) {
         QFile file(at);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString fixed = PredictableTemp();
    QFile::remove(fixed);
    QDir(fixed).removeRecursively();
    c.plant(fixed);

    const QString folder = TempFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_NE(QDir::cleanPath(folder), fixed);
    EXPECT_TRUE(folder.startsWith(tmp + u'/'));
    EXPECT_TRUE(IsRealDirectory(folder));
    EXPECT_EQ(Mode(folder), 0700u);
    // The same refuge again, not a new one for every call.
    EXPECT_EQ(TempFolder(), folder);
    // A file written there does not come out behind the link.
    QFile file(folder + QStringLiteral("Pressure.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
  }
}

TEST_F(Folders, TempRefusesAFolderOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder away";
  const QString fixed = PredictableTemp();
  ASSERT_TRUE(QDir().mkdir(fixed));
  ASSERT_EQ(::chmod(QFile::encodeName(fixed).constData(), 0700), 0);
  ASSERT_EQ(::chown(QFile::encodeName(fixed).constData(), 65534, 65534), 0);
  const QString folder = TempFolder();
  EXPECT_NE(QDir::cleanPath(folder), fixed);
  EXPECT_EQ(Mode(folder), 0700u);
}

TEST_F(Folders, OpenFolderRefusesAMissingFolder) {
  EXPECT_FALSE(OpenFolder(home + QStringLiteral("/gone")));
  EXPECT_FALSE(OpenFolder(QString()));
  EXPECT_FALSE(OpenUrl(QUrl()));
}

}  // namespace
}  // namespace kestrova::platform
