// The one rule for files the station did not make: what it reads, what it
// refuses and why, for each kind of thing a path can name, and a FIFO that
// nobody writes to never holds the reader up.
#include "platform/files/checked_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace kestrova::platform {
namespace {

class CheckedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir().mkpath(Path("folder/sub")));
    Write("folder/plain", "12345");
    Write("folder/sub/inner", "inner");
    Write("outside", "outside");
    ASSERT_TRUE(QFile::link(Path("folder/sub/inner"), Path("folder/to-inner")));
    ASSERT_TRUE(QFile::link(Path("outside"), Path("folder/to-outside")));
    ASSERT_TRUE(QFile::link("/dev/zero", Path("folder/to-zero")));
    ASSERT_TRUE(QFile::link(Path("nothing"), Path("folder/dangling")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("folder/fifo")).constData(), 0600), 0);
  }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  void Write(const QString& name, const QByteArray& bytes) {
    QFile f(Path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QTemporaryDir dir_;
};

TEST_F(CheckedFileTest, ReadsAFileAndRefusesWhatIsNotOneWithTheReason) {
  struct Case {
    const char* path;  // under the temporary folder, or absolute
    Links links;
    qint64 maxBytes;
    const char* bytes;   // read; nullptr: refused
    const char* reason;  // in the refusal
    bool missing;
  };
  const Case cases[] = {
      {"folder/plain", Links::NotFollowed, 5, "12345", nullptr, false},
      {"folder/plain", Links::NotFollowed, 4, nullptr, "it is larger than", false},
      {"folder/nothing", Links::NotFollowed, 100, nullptr, "No such file", true},
      {"folder/sub", Links::NotFollowed, 100, nullptr, "it is a folder, not a file", false},
      {"folder/fifo", Links::Followed, 100, nullptr, "it is a FIFO, not a file", false},
      {"/dev/zero", Links::Followed, 100, nullptr, "it is a character device, not a file", false},
      {"folder/to-inner", Links::NotFollowed, 100, nullptr, "it is a symbolic link; not followed", false},
      {"folder/to-inner", Links::InFolder, 100, "inner", nullptr, false},
      {"folder/to-outside", Links::InFolder, 100, nullptr, "a symbolic link out of its folder", false},
      {"folder/to-outside", Links::Followed, 100, "outside", nullptr, false},
      {"folder/to-zero", Links::Followed, 100, nullptr, "it is a character device, not a file", false},
      {"folder/to-zero", Links::InFolder, 100, nullptr, "a symbolic link out of its folder", false},
      {"folder/dangling", Links::Followed, 100, nullptr, "a symbolic link to nothing", false},
  };
  for (const Case& c : cases) {
    const QString path = c.path[0] == '/' ? QString(c.path) : Path(c.path);
    SCOPED_TRACE(path.toStdString() + " links " + std::to_string(static_cast<int>(c.links)));
    QString why;
    bool missing = !c.missing;
    QElapsedTimer took;
    took.start();
    const std::optional<QByteArray> bytes = ReadCheckedFile(path, c.links, c.maxBytes, &why, &missing);
    EXPECT_LT(took.elapsed(), 2000);
    if (c.bytes) {
      ASSERT_TRUE(bytes) << why.toStdString();
      EXPECT_EQ(*bytes, QByteArray(c.bytes));
    } else {
      EXPECT_FALSE(bytes);
      EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
    }
    EXPECT_EQ(missing, c.missing);
  }
}

// The kind named in the reason of a file too large, and the descriptor that
// a reader takes over.
TEST_F(CheckedFileTest, ATooLargeFileIsNamedByItsKindAndAnOpenFileIsHandedOver) {
  CheckedFile large(Path("folder/plain"), Links::NotFollowed, 2, "day's journal");
  EXPECT_FALSE(large.IsOpen());
  EXPECT_EQ(large.Reason(), QStringLiteral("it is larger than any day's journal (5 bytes)"));

  CheckedFile open(Path("folder/plain"), Links::NotFollowed, 100);
  ASSERT_TRUE(open.IsOpen());
  EXPECT_EQ(open.Info().st_size, 5);
  const int fd = open.Release();
  EXPECT_FALSE(open.IsOpen());
  char bytes[8] = {};
  EXPECT_EQ(::read(fd, bytes, sizeof bytes), 5);
  ::close(fd);
}

}  // namespace
}  // namespace kestrova::platform
