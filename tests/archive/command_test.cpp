// The command line's --import and --export, called as main() calls them:
// arguments, exit status, what goes to standard output and error, and the
// files they read and write.
//
// Runs with TZ=Europe/Amsterdam.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <thread>

#include "archive/archive_reader.h"
#include "archive/command/archive_command.h"
#include "archive/csv_export.h"
#include "archive_support.h"
#include "formats/list/list_file_reader.h"

namespace kestrova::archive::command {
namespace {

using archive::testing::ArchiveFile;

struct Outcome {
  std::optional<int> status;
  QByteArray out;
  QByteArray err;
};

class ArchiveCommand : public ::testing::Test {
 protected:
  Outcome Run(const QStringList& arguments) {
    Outcome o;
    QBuffer out(&o.out), err(&o.err);
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    o.status = RunArchiveCommand(arguments, {archive_.Factory(), "serial-1"}, out, err);
    return o;
  }
  QString Day(const QString& name, const QByteArray& bytes) {
    const QString path = files_.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }
  QTemporaryDir files_;
  ArchiveFile archive_;
};

TEST_F(ArchiveCommand, OtherArgumentsAreNotOurs) {
  EXPECT_EQ(Run({}).status, std::nullopt);
  EXPECT_EQ(Run({"--service"}).status, std::nullopt);
}

TEST_F(ArchiveCommand, UsageErrorsSayWhatIsWrong) {
  const struct {
    QStringList arguments;
    const char* message;
  } cases[] = {
      {{"--import"}, "no file or folder"},
      {{"--import", "--station"}, "--station wants a name"},
      {{"--import", "--frobnicate", "x"}, "unknown option --frobnicate"},
      {{"--export", "--to", "2024-05-01", "-"}, "--from and --to are needed"},
      {{"--export", "--from", "2024-13-01", "--to", "2024-05-01", "-"}, "--from wants a date"},
      {{"--export", "--from", "1-5-2024", "--to", "2024-05-01", "-"}, "--from wants a date"},
      {{"--export", "--from", "2024-05-02", "--to", "2024-05-01", "-"}, "--to is before --from"},
      {{"--export", "--from", "2024-05-01", "--to", "2024-05-01", "--step", "0", "-"}, "--step wants"},
      {{"--export", "--from", "2024-05-01", "--to", "2024-05-01", "--step", "1h", "-"}, "--step wants"},
      {{"--export", "--from", "2024-05-01", "--to", "2024-05-01"}, "no file"},
      {{"--export", "--from", "2024-05-01", "--to", "2024-05-01", "a.csv", "b.csv"}, "one file only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const Outcome o = Run(c.arguments);
    EXPECT_EQ(o.status, kExitUsage);
    EXPECT_TRUE(o.err.contains(c.message)) << o.err.constData();
    EXPECT_TRUE(o.err.contains("usage: kestrova --"));
    EXPECT_TRUE(o.out.isEmpty());
  }
  EXPECT_FALSE(QFileInfo::exists(archive_.Path()));  // no archive made for nothing
}

TEST_F(ArchiveCommand, ImportPrintsEachFileAndASummaryAndFailsOnAnUnreadableFile) {
  const QString good = Day("1-5-2024.txt", "1\t1-5-2024  9.05.00\t1013,3\t21,50\r\n2\t1-5-2024  9.05.05\tx\t21,50\r\n");
  const Outcome first = Run({"--import", good});
  EXPECT_EQ(first.status, kExitOk) << first.err.constData();
  EXPECT_EQ(first.out, QByteArray("[1/1] " + good.toUtf8() +
                                  ": 1 added, 0 already in the archive, 1 lines skipped\n"
                                  "Station: serial-1\nFiles read: 1\nFiles that could not be read: 0\n"
                                  "Rows added: 1\nRows already in the archive: 0\nLines skipped: 1\n"));
  EXPECT_EQ(first.err, "kestrova: " + good.toUtf8() + ":2: cannot read the pressure \"x\"\n");

  const QString bad = Day("2-5-2024.xls", "not a sheet");
  const Outcome second = Run({"--import", "--station", "Roof", good, bad});
  EXPECT_EQ(second.status, kExitFailed);
  EXPECT_TRUE(second.out.contains("Station: Roof\n"));
  EXPECT_TRUE(second.out.contains("[2/2] " + bad.toUtf8() + ": could not be read\n")) << second.out.constData();
  EXPECT_TRUE(second.err.contains("kestrova: " + bad.toUtf8() + ": not a sheet")) << second.err.constData();
}

TEST_F(ArchiveCommand, ExportWritesTheDaysToAFileOrStandardOutput) {
  Day("1-5-2024.txt", "1\t1-5-2024  0.00.00\t1013,3\t21,50\r\n2\t1-5-2024  23.59.55\t1013,4\t21,25\r\n");
  Day("2-5-2024.txt", "1\t2-5-2024  0.00.00\t1000\t20\r\n");
  ASSERT_EQ(Run({"--import", files_.path()}).status, kExitOk);

  const Outcome toOut = Run({"--export", "--from", "2024-05-01", "--to", "2024-05-01", "-"});
  EXPECT_EQ(toOut.status, kExitOk) << toOut.err.constData();
  EXPECT_EQ(toOut.out, RawCsvHeader() +
                           "\n2024-05-01T00:00:00.000+02:00,1013.30,21.50,0\n"
                           "2024-05-01T23:59:55.000+02:00,1013.40,21.25,0\n");

  const QString file = files_.filePath("out/days.csv");
  QDir().mkpath(files_.filePath("out"));
  const Outcome toFile = Run({"--export", "--from=2024-05-01", "--to=2024-05-02", "--step=86400", file});
  EXPECT_EQ(toFile.status, kExitOk) << toFile.err.constData();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(
      f.readAll(),
      BucketCsvHeader() +
          "\n2024-05-01T00:00:00.000+02:00,2024-05-02T00:00:00.000+02:00,2,1013.30,1013.35,1013.40,21.25,"
          "21.38,21.50\n"
          "2024-05-02T00:00:00.000+02:00,2024-05-03T00:00:00.000+02:00,1,1000.00,1000.00,1000.00,20.00,20.00,20.00\n");

  const Outcome nowhere =
      Run({"--export", "--from", "2024-05-01", "--to", "2024-05-01", files_.filePath("no/such/x.csv")});
  EXPECT_EQ(nowhere.status, kExitFailed);
  EXPECT_TRUE(nowhere.err.contains("cannot write")) << nowhere.err.constData();

  // A station the archive does not know: an error naming the ones it holds,
  // and nothing written (not a file of a header alone).
  const QString strangerFile = files_.filePath("out/garden.csv");
  for (const QString& target : {QStringLiteral("-"), strangerFile}) {
    SCOPED_TRACE(target.toStdString());
    const Outcome stranger =
        Run({"--export", "--station", "Garden", "--from", "2024-05-01", "--to", "2024-05-01", target});
    EXPECT_EQ(stranger.status, kExitFailed);
    EXPECT_TRUE(stranger.out.isEmpty()) << stranger.out.constData();
    EXPECT_TRUE(stranger.err.contains("no rows of station \"Garden\"; it holds: serial-1")) << stranger.err.constData();
  }
  EXPECT_FALSE(QFileInfo::exists(strangerFile));
}

// A target the user names that is not a plain file: a FIFO and a device are
// written as a stream and stay what they are, a link leads to its file,
// standard output is written as "-"; a folder is refused.
TEST_F(ArchiveCommand, ExportToAFifoADeviceOrALinkWritesThroughIt) {
  Day("1-5-2024.txt", "1\t1-5-2024  0.00.00\t1013,3\t21,50\r\n");
  ASSERT_EQ(Run({"--import", files_.path()}).status, kExitOk);
  const QByteArray csv = RawCsvHeader() + "\n2024-05-01T00:00:00.000+02:00,1013.30,21.50,0\n";
  const QStringList days{"--export", "--from", "2024-05-01", "--to", "2024-05-01"};
  auto modeOf = [](const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & S_IFMT;
  };

  const QString fifo = files_.filePath("fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QByteArray fromFifo;
  std::thread reader([&] {
    QFile in(fifo);
    if (in.open(QIODevice::ReadOnly)) fromFifo = in.readAll();
  });
  const Outcome toFifo = Run(days + QStringList{fifo});
  reader.join();
  EXPECT_EQ(toFifo.status, kExitOk) << toFifo.err.constData();
  EXPECT_EQ(fromFifo, csv);
  EXPECT_EQ(modeOf(fifo), S_IFIFO);

  const Outcome toNull = Run(days + QStringList{"/dev/null"});
  EXPECT_EQ(toNull.status, kExitOk) << toNull.err.constData();
  EXPECT_EQ(modeOf("/dev/null"), S_IFCHR);

  const Outcome toFull = Run(days + QStringList{"/dev/full"});
  EXPECT_EQ(toFull.status, kExitFailed);
  EXPECT_TRUE(toFull.err.contains("cannot write /dev/full: write: No space left on device")) << toFull.err.constData();
  EXPECT_EQ(modeOf("/dev/full"), S_IFCHR);

  const QString real = files_.filePath("kept/real.csv");
  QDir().mkpath(files_.filePath("kept"));
  const QString link = files_.filePath("link.csv");
  ASSERT_TRUE(QFile::link(real, link));
  const Outcome toLink = Run(days + QStringList{link});
  EXPECT_EQ(toLink.status, kExitOk) << toLink.err.constData();
  EXPECT_EQ(modeOf(link), S_IFLNK);
  QFile kept(real);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), csv);

  const Outcome toStdout = Run(days + QStringList{"/dev/stdout"});
  EXPECT_EQ(toStdout.status, kExitOk) << toStdout.err.constData();
  EXPECT_EQ(toStdout.out, csv);

  const Outcome toFolder = Run(days + QStringList{files_.filePath("kept")});
  EXPECT_EQ(toFolder.status, kExitFailed);
  EXPECT_TRUE(toFolder.err.contains("it is a folder; not written")) << toFolder.err.constData();
}

// A path named for an import that is not a day file: a FIFO is not waited
// for, a link to a device is not read; each is refused by name and reason
// and the rest is imported.
TEST_F(ArchiveCommand, ImportRefusesAFifoAndALinkToADeviceByName) {
  const QString good = Day("1-5-2024.txt", "1\t1-5-2024  9.05.00\t1013,3\t21,50\r\n");
  const QString fifo = files_.filePath("2-5-2024.txt");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString zero = files_.filePath("2024-05-03.journal");
  ASSERT_TRUE(QFile::link("/dev/zero", zero));
  const QString big = Day("4-5-2024.csv", {});
  ASSERT_EQ(::truncate(QFile::encodeName(big).constData(), formats::kMaxListFileBytes + 1), 0);

  for (const QStringList& named : {QStringList{good, fifo, zero, big}, QStringList{files_.path()}}) {
    SCOPED_TRACE(named.join(' ').toStdString());
    QElapsedTimer took;
    took.start();
    const Outcome o = Run(QStringList{"--import"} + named);
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_EQ(o.status, kExitFailed);
    EXPECT_TRUE(o.out.contains("Files read: 1\nFiles that could not be read: 3\n")) << o.out.constData();
    EXPECT_TRUE(o.err.contains(fifo.toUtf8() + ": it is a FIFO, not a file")) << o.err.constData();
    EXPECT_TRUE(o.err.contains(zero.toUtf8())) << o.err.constData();
    EXPECT_TRUE(o.err.contains(big.toUtf8() + ": it is larger than")) << o.err.constData();
  }
}

// Values no station measures are refused with their file and line; the
// counts say what went in.
TEST_F(ArchiveCommand, ImportRefusesImpossibleValuesByFileAndLine) {
  const QString list = Day("1-5-2024.txt",
                           "1\t1-5-2024  9.05.00\t1013,3\t21,50\r\n"
                           "2\t1-5-2024  9.05.05\t99999\t21,50\r\n"
                           "3\t1-5-2024  9.05.10\t1013,3\t-500\r\n"
                           "4\t1-5-0001  9.05.15\t1013,3\t21,50\r\n"
                           "5\t1-5-9999  9.05.20\t1013,3\t21,50\r\n"
                           "6\t1-5-2024  9.05.25\t1100,0\t-40,00\r\n");
  const Outcome o = Run({"--import", list});
  EXPECT_EQ(o.status, kExitOk) << o.err.constData();
  EXPECT_TRUE(o.out.contains("Rows added: 2\n")) << o.out.constData();
  EXPECT_TRUE(o.out.contains("Lines skipped: 4\n")) << o.out.constData();
  for (const char* line : {":2: the pressure 99999 hPa", ":3: the temperature -500 °C", ":4: the time 0001-05-01",
                           ":5: the time 9999-05-01"})
    EXPECT_TRUE(o.err.contains(list.toUtf8() + line)) << line << "\n" << o.err.constData();
  ArchiveReader reader(archive_.Factory());
  const auto stations = reader.Stations();
  ASSERT_TRUE(stations);
  const auto rows = reader.Rows("serial-1", LocalDays(QDate(2024, 5, 1), QDate(2024, 5, 1)));
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), 2u);
}

}  // namespace
}  // namespace kestrova::archive::command
