// The command line's --import and --export, called as main() calls them:
// arguments, exit status, what goes to standard output and error, and the
// files they read and write.
//
// Runs with TZ=Europe/Amsterdam.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>

#include "archive/command/archive_command.h"
#include "archive/csv_export.h"
#include "archive_support.h"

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

  const Outcome stranger = Run({"--export", "--station", "Garden", "--from", "2024-05-01", "--to", "2024-05-01", "-"});
  EXPECT_EQ(stranger.status, kExitOk);
  EXPECT_EQ(stranger.out, RawCsvHeader() + "\n");
  EXPECT_TRUE(stranger.err.contains("no rows of station \"Garden\"; it holds: serial-1")) << stranger.err.constData();
}

}  // namespace
}  // namespace kestrova::archive::command
