#include "station/list/list_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

namespace kestrova::station {
namespace {

// Two rows as a list holds them: a measurement with a decimal comma, and the
// empty row of a cleared list (which only ever stands alone, but the writers
// must not care).
const ListRows kTwoRows{
    ListRow{QStringLiteral("1"), QStringLiteral("06-03-2013  9.05.00"), QStringLiteral("1013,3"),
            QStringLiteral("-3,50")},
    ListRow{},
};

QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray bytes;
  for (int v : values) bytes.append(static_cast<char>(v));
  return bytes;
}

const QByteArray kBof = Bytes({0x09, 0x08, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00});
const QByteArray kEof = Bytes({0x0A, 0x00, 0x00, 0x00});

QByteArray Label(int row, int column, const QByteArray& text) {
  const int n = static_cast<int>(text.size());
  return Bytes({0x04, 0x02, (n + 8) & 0xFF, (n + 8) >> 8, row & 0xFF, row >> 8, column, 0x00, 0x00, 0x00, n & 0xFF,
                n >> 8}) +
         text;
}

TEST(ListFiles, TextIsTabSeparatedWithCrLf) {
  EXPECT_EQ(ListTextBytes(kTwoRows), QByteArray("1\t06-03-2013  9.05.00\t1013,3\t-3,50\r\n"
                                                "\t\t\t\r\n"));
  EXPECT_EQ(ListTextBytes(EmptyListRows()), QByteArray("\t\t\t\r\n"));
}

TEST(ListFiles, CsvQuotesEveryFieldSoTheDecimalCommaStaysInside) {
  EXPECT_EQ(ListCsvBytes(kTwoRows), QByteArray("\"1\",\"06-03-2013  9.05.00\",\"1013,3\",\"-3,50\"\r\n"
                                               "\"\",\"\",\"\",\"\"\r\n"));
}

TEST(ListFiles, XlsIsBofLabelsColumnByColumnAndEof) {
  const QByteArray expected = kBof +                                                  //
                              Label(0, 0, "1") + Label(1, 0, "") +                    //
                              Label(0, 1, "06-03-2013  9.05.00") + Label(1, 1, "") +  //
                              Label(0, 2, "1013,3") + Label(1, 2, "") +               //
                              Label(0, 3, "-3,50") + Label(1, 3, "") +                //
                              kEof;
  EXPECT_EQ(ListXlsBytes(kTwoRows), expected);
  // A cleared list: four records of 12 bytes.
  EXPECT_EQ(ListXlsBytes(EmptyListRows()).size(), 12 + 4 * 12 + 4);
}

TEST(ListFiles, XlsOrderForThreeRows) {
  ListRows rows;
  for (int r = 0; r < 3; ++r) {
    rows.append(ListRow{QString::number(r + 1), QStringLiteral("d%1").arg(r), QStringLiteral("p%1").arg(r),
                        QStringLiteral("t%1").arg(r)});
  }
  QByteArray expected = kBof;
  const char* prefix[] = {"", "d", "p", "t"};
  for (int column = 0; column < 4; ++column) {
    for (int r = 0; r < 3; ++r) {
      const QByteArray text = column == 0 ? QByteArray::number(r + 1) : prefix[column] + QByteArray::number(r);
      expected += Label(r, column, text);
    }
  }
  EXPECT_EQ(ListXlsBytes(rows), expected + kEof);
}

TEST(ListFiles, XlsCellsAreWindows1252) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(WriteXlsLabel(buffer, 3, 258, QStringLiteral("°C €→")));
  EXPECT_EQ(buffer.data(), Bytes({0x04, 0x02, 13, 0, 0x02, 0x01, 3, 0, 0, 0, 5, 0, 0xB0, 'C', ' ', 0x80, '?'}));
}

// The list cells and the settings file share one code page: the five bytes
// Windows-1252 leaves undefined stand for the control characters of the
// same number, so such a character survives instead of turning into "?".
TEST(ListFiles, UndefinedWindows1252BytesKeepTheirNumber) {
  for (char16_t code : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
    SCOPED_TRACE(static_cast<int>(code));
    EXPECT_EQ(ToWindows1252(QString(QChar(code))), QByteArray(1, static_cast<char>(code)));
  }
  EXPECT_EQ(ToWindows1252(QString(QChar(0x20AC))), QByteArray("\x80"));
  EXPECT_EQ(ToWindows1252(QStringLiteral("\u2192")), QByteArray("?"));
}

TEST(ListFiles, XlsLeavesOutRowsBeyondTheSixteenBitRowField) {
  const ListRows rows(0x10000 + 2, ListRow{});
  const QByteArray bytes = ListXlsBytes(rows);
  EXPECT_EQ(bytes.size(), 12 + 4 * 0x10000 * 12 + 4);
  // The last label of column 0 is sheet row 65535, not a wrapped-around 0.
  const qsizetype last = 12 + (0x10000 - 1) * 12;
  EXPECT_EQ(bytes.mid(last, 6), Bytes({0x04, 0x02, 8, 0, 0xFF, 0xFF}));
}

TEST(ListFiles, DayFileNames) {
  const struct {
    QString folder;
    int format;
    QString path;
  } cases[] = {
      {QStringLiteral("/home/u/Documents/Kestrova/"), kListFormatText,
       QStringLiteral("/home/u/Documents/Kestrova/6-3-2013.txt")},
      {QStringLiteral("/home/u/Documents/Kestrova"), kListFormatCsv,
       QStringLiteral("/home/u/Documents/Kestrova/6-3-2013.csv")},
      {QStringLiteral("/d/"), kListFormatXls, QStringLiteral("/d/6-3-2013.xls")},
      {QStringLiteral("/d/"), -1, QString()},
      {QStringLiteral("/d/"), 3, QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(DayListFilePath(c.folder, QStringLiteral("6-3-2013"), c.format), c.path);
  }
}

TEST(ListFiles, SaveDialogTexts) {
  const struct {
    const char* language;
    int format;
    const char* title;
    const char* filter;
    const char* extension;
  } cases[] = {
      {"English", 0, "Save List", "Text files (*.txt)|*.txt", "txt"},
      {"English", 1, "Save List", "Comma separated text (*.csv)|*.csv", "csv"},
      {"English", 2, "Save List", "Excel files (*.xls)|*.xls", "xls"},
      {"Nederlands", 0, "Lijst opslaan", "Tekst bestanden (*.txt)|*.txt", "txt"},
      {"Nederlands", 1, "Lijst opslaan", "Komma gescheiden tekst (*.csv)|*.csv", "csv"},
      {"Nederlands", 2, "Lijst opslaan", "Excel bestanden (*.xls)|*.xls", "xls"},
      {"nederlands", 0, "Save List", "Text files (*.txt)|*.txt", "txt"},
      {"Nederlands", -1, "Lijst opslaan", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.format));
    const ListSaveDialogTexts texts = ListSaveDialogTextsFor(QString::fromLatin1(c.language), c.format);
    EXPECT_EQ(texts.title, QString::fromLatin1(c.title));
    EXPECT_EQ(texts.filter, QString::fromLatin1(c.filter));
    EXPECT_EQ(texts.defaultExtension, QString::fromLatin1(c.extension));
    EXPECT_EQ(texts.hasFormat, c.format >= 0);
  }
}

TEST(ListFiles, SaveDirFollowsTheChosenFile) {
  EXPECT_EQ(ListSaveDirFromFileName(QStringLiteral("/home/u/lists/day.xls")), QStringLiteral("/home/u/lists/"));
  EXPECT_EQ(ListSaveDirFromFileName(QStringLiteral("/day.txt")), QStringLiteral("/"));
  EXPECT_EQ(ListSaveDirFromFileName(QString()), QString());

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  EXPECT_EQ(ListSaveDialogStartFolder(dir.path() + u'/'), dir.path() + u'/');
  EXPECT_EQ(ListSaveDialogStartFolder(dir.path() + QStringLiteral("/gone/")), QString());
  EXPECT_EQ(ListSaveDialogStartFolder(QString()), QString());
}

class ListSave : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  QString Path(const QString& name) const { return dir.filePath(name); }
  static QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QStringList Entries() const {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  }

  QTemporaryDir dir;
};

TEST_F(ListSave, WritesExactlyTheGivenNameInTheChosenFormat) {
  const struct {
    int format;
    QString name;
    QByteArray bytes;
  } cases[] = {
      {kListFormatText, QStringLiteral("a.txt"), ListTextBytes(kTwoRows)},
      {kListFormatCsv, QStringLiteral("b.csv"), ListCsvBytes(kTwoRows)},
      {kListFormatXls, QStringLiteral("c.dat"), ListXlsBytes(kTwoRows)},  // no extension added
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    Write(Path(c.name), "an older and much longer file of the same name");
    EXPECT_TRUE(SaveListToFile(kTwoRows, Path(c.name), c.format));
    EXPECT_EQ(Read(Path(c.name)), c.bytes);
  }
  EXPECT_EQ(Entries(), (QStringList{"a.txt", "b.csv", "c.dat"}));
}

TEST_F(ListSave, NoFormatWritesNothing) {
  EXPECT_FALSE(SaveListToFile(kTwoRows, Path(QStringLiteral("day")), -1));
  EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(ListSave, MissingFolderWritesNothing) {
  EXPECT_FALSE(SaveListToFile(kTwoRows, Path(QStringLiteral("gone/6-3-2013.txt")), kListFormatText));
  EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(ListSave, UnwritableFolderKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  const QString path = Path(QStringLiteral("6-3-2013.csv"));
  Write(path, "old");
  ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
  EXPECT_FALSE(SaveListToFile(kTwoRows, path, kListFormatCsv));
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(Read(path), QByteArray("old"));
  EXPECT_EQ(Entries(), QStringList{"6-3-2013.csv"});
}

// The disk fills up in the middle of the save: the file-size limit makes
// every write past 4 KiB fail, for root as well.
TEST_F(ListSave, WriteFailingMidwayKeepsTheOldFileAndLeavesNoTemporary) {
  const QString path = Path(QStringLiteral("6-3-2013.txt"));
  Write(path, "old");
  const ListRows rows(1000, kTwoRows.front());  // about 40 KB

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved_ok = SaveListToFile(rows, path, kListFormatText);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(saved_ok);
  EXPECT_EQ(Read(path), QByteArray("old"));
  EXPECT_EQ(Entries(), QStringList{"6-3-2013.txt"});
  // And with room again the same save goes through.
  EXPECT_TRUE(SaveListToFile(rows, path, kListFormatText));
  EXPECT_EQ(Read(path).size(), 1000 * ListTextBytes(ListRows{kTwoRows.front()}).size());
}

// A failed save says why, for the line the station writes on stderr.
TEST_F(ListSave, AFailedSaveSaysWhy) {
  Write(Path(QStringLiteral("old.txt")), "old");
  const ListRows many(1000, kTwoRows.front());  // about 40 KB, past the size limit below
  const struct {
    const char* name;
    QString path;
    int format;
    const ListRows& rows;
    const char* why;
  } cases[] = {
      {"no format", Path(QStringLiteral("day")), -1, kTwoRows, "no list format chosen"},
      {"no folder", Path(QStringLiteral("gone/6-3-2013.txt")), kListFormatText, kTwoRows, "No such file or directory"},
      {"a full disk", Path(QStringLiteral("old.txt")), kListFormatText, many, "File too large"},
  };
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString why;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = SaveListToFile(c.rows, c.path, c.format, &why);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(written);
    EXPECT_TRUE(why.contains(QLatin1String(c.why))) << why.toStdString();
  }
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(Read(Path(QStringLiteral("old.txt"))), QByteArray("old"));
}

}  // namespace
}  // namespace kestrova::station
