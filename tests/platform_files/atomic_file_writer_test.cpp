// The writer with its file calls replaced: writes that fall short, a disk that
// fills up half-way, a final sync that fails.
#include "platform/files/atomic_file_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

#include "tests/support/ordinary_user.h"

namespace kp = kestrova::platform;

namespace {

// How the fake calls behave; reset by each test.
struct FakeDisk {
  // A write that would exceed room is cut to fit, and the call after room reaches 0 fails with
  // ENOSPC.
  qint64 room = -1;         // bytes that still fit; -1: no limit
  size_t largestWrite = 0;  // 0: take whatever is asked
  int fsyncError = 0;
} disk;

// Shortens the request first to largestWrite, then to the room left, and charges the bytes written
// against room; with room 7000 a 20000-byte request writes 7000 and the next call fails.
ssize_t FakeWrite(int fd, const void* data, size_t size) {
  if (disk.largestWrite > 0) size = std::min(size, disk.largestWrite);
  if (disk.room >= 0) {
    if (disk.room == 0) {
      errno = ENOSPC;
      return -1;
    }
    size = std::min<size_t>(size, static_cast<size_t>(disk.room));
    disk.room -= static_cast<qint64>(size);
  }
  return ::write(fd, data, size);
}

// Fails with the chosen errno instead of syncing, so a failing final sync can be simulated.
int FakeFsync(int fd) {
  if (disk.fsyncError != 0) {
    errno = disk.fsyncError;
    return -1;
  }
  return ::fsync(fd);
}

// The writer takes these functions in place of the system write and fsync.
const kp::FileCalls kFakeCalls{&FakeWrite, &FakeFsync};

class AtomicFileWriterTest : public ::testing::Test {
 protected:
  // disk is shared by all tests, so it is reset here; the old file starts with 5000 bytes of 'o'.
  void SetUp() override {
    disk = {};
    ASSERT_TRUE(dir.isValid());
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(kOld);
  }
  // Returns a marker when the file cannot be opened, so the comparison fails with a readable
  // value.
  QByteArray Content() const {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
  }
  // Includes hidden entries, so a leftover temporary file would show up here.
  QStringList Entries() const {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  const QByteArray kOld = QByteArray(5000, 'o');
  // The new content is four times the size of the old, so any partial overwrite would change
  // Content().
  const QByteArray kNew = QByteArray(20000, 'n');
  QTemporaryDir dir;
  QString path = dir.filePath("P_6-3-2013.png");
};

TEST_F(AtomicFileWriterTest, FailuresLeaveTheOldFileWholeAndNothingElse) {
  struct Case {
    const char* name;
    FakeDisk disk;
    bool ignoreWriteResult;  // the filling code does not look at what write() returned
    int reason;              // the system's reason the error must give
  };
  // With room for 7000 bytes, the write stops part-way through the 20000; the ignoring row keeps
  // writing after a refusal, so the writer itself must notice the failure.
  const Case cases[] = {
      {"disk full half-way", {.room = 7000}, false, ENOSPC},
      {"disk full, the filler ignores it", {.room = 7000}, true, ENOSPC},
      {"disk full at once", {.room = 0}, true, ENOSPC},
      {"final sync fails", {.fsyncError = EIO}, false, EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    disk = c.disk;
    kp::AtomicFileWriter writer(kFakeCalls);
    const bool ok = writer.Write(path, [&](QIODevice& out) {
      // Writes in 1000-byte pieces; with no limit on disk, the final sync case fills all 20 pieces
      // before failing.
      for (int i = 0; i < kNew.size(); i += 1000) {
        const bool wrote = out.write(kNew.mid(i, 1000)) == 1000;
        if (!wrote && !c.ignoreWriteResult) return false;
      }
      return true;
    });
    EXPECT_FALSE(ok);
    // The error must include the system's text for the errno the fake produced.
    EXPECT_TRUE(writer.ErrorString().contains(QString::fromLocal8Bit(std::strerror(c.reason))))
        << writer.ErrorString().toStdString();
    EXPECT_EQ(Content(), kOld);
    EXPECT_EQ(Entries(), QStringList{"P_6-3-2013.png"});
  }
}

TEST_F(AtomicFileWriterTest, ShortWritesAreCarriedOn) {
  // Every write call takes at most 333 bytes, so the writer must keep calling until all 20000 are
  // written.
  disk.largestWrite = 333;
  kp::AtomicFileWriter writer(kFakeCalls);
  ASSERT_TRUE(writer.Write(path, kNew)) << writer.ErrorString().toStdString();
  EXPECT_EQ(Content(), kNew);
  EXPECT_EQ(Entries(), QStringList{"P_6-3-2013.png"});
}

TEST_F(AtomicFileWriterTest, ContentRefusedByTheFillerLeavesTheOldFile) {
  QString error;
  // The filler writes a little and then returns false, which must abandon the save.
  EXPECT_FALSE(kp::WriteFileAtomically(
      path,
      [](QIODevice& out) {
        out.write("half");
        return false;
      },
      &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(Content(), kOld);
  EXPECT_EQ(Entries(), QStringList{"P_6-3-2013.png"});
}

TEST_F(AtomicFileWriterTest, ModeOfTheOldFileOrANewFileOrTheOneAskedFor) {
  // Keeps only the permission and special bits of the mode.
  auto mode = [](const QString& p) {
    struct stat st {};
    ::stat(QFile::encodeName(p).constData(), &st);
    return st.st_mode & 07777;
  };
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
  ASSERT_TRUE(kp::WriteFileAtomically(path, kNew));
  // Replacing the file keeps the 0640 that the old file had.
  EXPECT_EQ(mode(path), 0640u);

  const mode_t mask = ::umask(022);
  const QString fresh = dir.filePath("6-3-2013.txt");
  ASSERT_TRUE(kp::WriteFileAtomically(fresh, kNew));
  // A new file is expected at 0644, which is 0666 with the 022 mask removed.
  EXPECT_EQ(mode(fresh), 0644u);
  ::umask(mask);

  kp::AtomicFileWriter writer;
  // An explicit mode overrides the 0640 carried over from the old file.
  writer.SetPermissions(0600);
  ASSERT_TRUE(writer.Write(path, kOld));
  EXPECT_EQ(mode(path), 0600u);
  EXPECT_EQ(Content(), kOld);
}

TEST_F(AtomicFileWriterTest, MissingFolderIsReported) {
  QString error;
  EXPECT_FALSE(kp::WriteFileAtomically(dir.filePath("gone/T.png"), kNew, &error));
  EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << error.toStdString();
  // Nothing is created beside the existing file, neither the missing folder nor a temporary file.
  EXPECT_EQ(Entries(), QStringList{"P_6-3-2013.png"});
}

// What an ordinary user may not write stays as it is, and the error says why.
// A folder the user may not write in stops the save before any rename.
TEST_F(AtomicFileWriterTest, TargetTheUserMayNotWriteStaysAsItIs) {
  // Hands the temporary folder to the ordinary user, so that user can create the subfolders below.
  ASSERT_TRUE(kestrova::testing::GiveToOrdinaryUser(QFile::encodeName(dir.path()).constData()));
  const QByteArray folder = QFile::encodeName(dir.path());
  const auto failures = kestrova::testing::RunAsOrdinaryUser([&]() -> std::string {
    std::string failures;
    struct Case {
      const char* name;
      const char* file;
      bool exists;
      mode_t fileMode;
      mode_t folderMode;  // of a folder of its own
      const char* reason;
    };
    // A folder at 0500 allows no new entries, so both a temporary file and a new target are
    // refused with Permission denied.
    const Case cases[] = {
        {"a list made read-only", "read-only/6-3-2013.txt", true, 0444, 0700, "read-only"},
        {"a picture no one may write", "closed/P_6-3-2013.png", true, 0000, 0700, "read-only"},
        {"a folder made read-only", "shut/6-3-2013.txt", true, 0644, 0500, "Permission denied"},
        {"a new file in a read-only folder", "shut-new/6-3-2013.txt", false, 0, 0500, "Permission denied"},
    };
    for (const Case& c : cases) {
      const QString path = QFile::decodeName(folder) + "/" + c.file;
      const QString sub = QFileInfo(path).absolutePath();
      QDir().mkpath(sub);
      if (c.exists) {
        QFile old(path);
        if (!old.open(QIODevice::WriteOnly) || old.write(kOld) != kOld.size())
          return "cannot make " + path.toStdString();
        old.close();
        ::chmod(QFile::encodeName(path).constData(), c.fileMode);
      }
      ::chmod(QFile::encodeName(sub).constData(), c.folderMode);
      QString error;
      const bool written = kp::WriteFileAtomically(path, kNew, &error);
      ::chmod(QFile::encodeName(sub).constData(), 0700);
      ::chmod(QFile::encodeName(path).constData(), 0600);
      QFile back(path);
      const QByteArray content = back.open(QIODevice::ReadOnly) ? back.readAll() : QByteArray("<none>");
      const QStringList entries = QDir(sub).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
      // An existing file must be the only entry; a new file that failed must leave the folder
      // empty.
      const QStringList expected = c.exists ? QStringList{QFileInfo(path).fileName()} : QStringList{};
      if (written) failures += std::string(c.name) + ": written; ";
      if (c.exists && content != kOld) failures += std::string(c.name) + ": the old file was changed; ";
      if (entries != expected) failures += std::string(c.name) + ": left " + entries.join(' ').toStdString() + "; ";
      if (!error.contains(QLatin1String(c.reason)))
        failures +=
            std::string(c.name) + ": the error \"" + error.toStdString() + "\" does not say \"" + c.reason + "\"; ";
    }
    return failures;
  });
  // An empty result means the code never ran as an ordinary user, so the test is skipped.
  if (!failures) GTEST_SKIP() << "runs as root and there is no user \"nobody\" to drop to";
  EXPECT_EQ(*failures, "");
}

}  // namespace
