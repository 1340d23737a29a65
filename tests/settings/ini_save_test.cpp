// Saving on disk: the file's mode, the rename over the old file, and every
// way a save can fail without harming the file that is there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "settings/ini_file.h"
#include "settings/settings_table.h"
#include "tests/settings/test_support.h"

namespace kestrova::settings {
namespace {

using namespace Qt::StringLiterals;
using testutil::CrLfLines;

// The hand-written comment and the unknown key Mine let each test see that the old file survived
// whole.
const QByteArray kOldContent = CrLfLines({"[General]", "Averaging=3", "; kept by hand", "Mine=1"});

// The mask keeps the permission bits together with setuid, setgid and sticky. A failed stat gives
// 0, so a missing file fails any mode check.
unsigned ModeOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Makes a folder unwritable while it lives: mode 0500, and for the superuser,
// who ignores the mode, the immutable flag as well.
class UnwritableFolder {
 public:
  // Mode 0500 is enough when access then denies writing. Otherwise the immutable flag is set
  // through the directory descriptor. If the flag cannot be read or set, ok_ stays false and the
  // test skips.
  explicit UnwritableFolder(const QString& path) : path_(QFile::encodeName(path)) {
    ::chmod(path_.constData(), 0500);
    if (::access(path_.constData(), W_OK) != 0) {
      ok_ = true;
      return;
    }
    fd_ = ::open(path_.constData(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      ok_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
  }
  // The flag is cleared before the chmod to 0700, so the temporary folder can be emptied and
  // removed afterwards.
  ~UnwritableFolder() {
    if (fd_ >= 0) {
      int flags = 0;
      if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
      }
      ::close(fd_);
    }
    ::chmod(path_.constData(), 0700);
  }
  // A copy would close the same descriptor a second time and clear the flag early.
  UnwritableFolder(const UnwritableFolder&) = delete;
  UnwritableFolder& operator=(const UnwritableFolder&) = delete;

  bool Ok() const { return ok_; }

 private:
  QByteArray path_;
  int fd_ = -1;
  bool ok_ = false;
};

class IniSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath(QString::fromUtf16(kSettingsFileName));
  }

  // The chmod comes after the write, so the file has the requested mode whatever the umask is.
  void WriteOld(unsigned mode = 0600) {
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(kOldContent), kOldContent.size());
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path_).constData(), mode), 0);
  }

  // The marker string compares unequal to any expected content when the file cannot be opened.
  QByteArray ReadBack() const {
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return "<unreadable>";
    return f.readAll();
  }

  // Names in the folder, so a leftover temporary file shows.
  QStringList Entries() const {
    // Hidden entries are listed too, so a leftover temporary file whose name starts with a dot
    // would show.
    return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  QTemporaryDir dir_;
  QString path_;
};

TEST_F(IniSaveTest, NewFileIsPrivateWhateverTheUmask) {
  // With umask 0 a file created with default permissions would be readable by others. Expecting
  // 0600 shows that the save sets the mode itself.
  const mode_t old = ::umask(0);
  IniFile ini(path_);
  ASSERT_TRUE(ini.Load());
  ini.WriteInteger(u"General", u"Averaging", 5);
  const bool saved = ini.Save();
  ::umask(old);
  // The umask is put back before this ASSERT, because a failing ASSERT returns at once.
  ASSERT_TRUE(saved) << ini.ErrorString().toStdString();
  EXPECT_EQ(ModeOf(path_), 0600u);
  EXPECT_EQ(ReadBack(), CrLfLines({"[General]", "Averaging=5"}));
  EXPECT_EQ(Entries(), QStringList{u"Kestrova.ini"_s});
}

TEST_F(IniSaveTest, ExistingFileIsReplacedWholeAndMadePrivate) {
  WriteOld(0644);
  IniFile ini(path_);
  ASSERT_TRUE(ini.Load());
  ini.WriteInteger(u"General", u"Averaging", 10);
  ASSERT_TRUE(ini.Save()) << ini.ErrorString().toStdString();
  EXPECT_EQ(ModeOf(path_), 0600u);
  EXPECT_EQ(ReadBack(), CrLfLines({"[General]", "Averaging=10", "; kept by hand", "Mine=1"}));
  EXPECT_EQ(Entries(), QStringList{u"Kestrova.ini"_s});

  // A shorter content leaves nothing of the longer one behind.
  ini.SetContent("[General]\r\n");
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(ReadBack(), "[General]\r\n");
}

TEST_F(IniSaveTest, LoadingAMissingFileCreatesNothing) {
  IniFile ini(path_);
  // Loading a missing file succeeds with empty content, and the check of Entries confirms that
  // nothing was created.
  EXPECT_TRUE(ini.Load());
  EXPECT_EQ(ini.Content(), QByteArray());
  const StationSettings values = LoadSettingsFile(path_);
  EXPECT_EQ(values, DefaultSettings());
  EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(IniSaveTest, MissingFolderIsReportedAndNothingIsCreated) {
  const QString path = dir_.filePath(u"gone/Kestrova.ini"_s);
  QString error;
  EXPECT_FALSE(SaveSettingsFile(path, DefaultSettings(), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(IniSaveTest, FolderThatIsAFileIsReported) {
  WriteOld();
  // The path goes through a regular file, so the save must fail, and the regular file must keep
  // its bytes.
  IniFile ini(path_ + u"/Kestrova.ini"_s);
  ini.WriteInteger(u"General", u"Averaging", 5);
  EXPECT_FALSE(ini.Save());
  EXPECT_EQ(ReadBack(), kOldContent);
}

TEST_F(IniSaveTest, ReadOnlyFileIsLeftAsItIs) {
  WriteOld(0400);
  QString error;
  // The folder is writable here, yet the save is expected to refuse a file of mode 0400 and leave
  // its mode and content as they were.
  EXPECT_FALSE(SaveSettingsFile(path_, DefaultSettings(), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(ReadBack(), kOldContent);
  EXPECT_EQ(ModeOf(path_), 0400u);
  EXPECT_EQ(Entries(), QStringList{u"Kestrova.ini"_s});
}

TEST_F(IniSaveTest, UnwritableFolderKeepsTheOldFile) {
  WriteOld();
  QString error;
  bool saved = true;
  {
    // The folder lives only in this block. Its destructor runs on a skip as well, and the checks
    // below run once the folder is writable again.
    UnwritableFolder folder(dir_.path());
    if (!folder.Ok()) GTEST_SKIP() << "cannot make a folder unwritable for this user";
    saved = SaveSettingsFile(path_, DefaultSettings(), &error);
  }
  EXPECT_FALSE(saved);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(ReadBack(), kOldContent);
  EXPECT_EQ(Entries(), QStringList{u"Kestrova.ini"_s});
}

TEST_F(IniSaveTest, WriteThatFailsHalfwayLeavesTheOldFileWhole) {
  WriteOld();
  // Limit the size of any file this process writes, so the new content
  // cannot be written in full (as on a full disk).
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Writing past the limit raises SIGXFSZ, which would end the process. Ignoring the signal makes
  // the write fail instead. Both the limit and the handler are restored before any expectation
  // runs.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

  QString error;
  const bool saved = SaveSettingsFile(path_, DefaultSettings(), &error);

  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(saved);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(ReadBack(), kOldContent);
  EXPECT_EQ(Entries(), QStringList{u"Kestrova.ini"_s});
}

TEST_F(IniSaveTest, FileThatCannotBeReadIsNotOverwritten) {
  // A folder in the file's place cannot be read as a file, whoever we are.
  ASSERT_TRUE(QDir(dir_.path()).mkdir(u"Kestrova.ini"_s));
  IniFile ini(path_);
  EXPECT_FALSE(ini.Load());
  EXPECT_EQ(LoadSettingsFile(path_), DefaultSettings());
  EXPECT_FALSE(SaveSettingsFile(path_, DefaultSettings()));
  EXPECT_TRUE(QFileInfo(path_).isDir());
}

TEST_F(IniSaveTest, UnreadableFileGivesDefaultsAndIsNotOverwritten) {
  WriteOld(0000);
  // A user who can still read a file of mode 0000 cannot test this, so the test skips.
  if (::access(QFile::encodeName(path_).constData(), R_OK) == 0) {
    GTEST_SKIP() << "this user reads files of mode 0000";
  }
  EXPECT_EQ(LoadSettingsFile(path_), DefaultSettings());
  EXPECT_FALSE(SaveSettingsFile(path_, DefaultSettings()));
  ::chmod(QFile::encodeName(path_).constData(), 0600);
  EXPECT_EQ(ReadBack(), kOldContent);
}

}  // namespace
}  // namespace kestrova::settings
