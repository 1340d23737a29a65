// The list's day files read back: every format the station writes, in the
// locales whose short dates and decimal marks differ, and damaged files,
// each bad line told by its number.
#include "formats/list/list_file_reader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "language/language.h"
#include "measurement/measurement_text.h"
#include "station/list/list_files.h"

namespace kestrova::station {
namespace {

using namespace formats;

struct Value {
  QTime time;
  double pressure;
  double temperature;
};

const QDate kDay(2013, 6, 3);  // day and month both read as a month
const Value kValues[] = {
    {QTime(0, 0, 5), 1013.3, -3.5},
    {QTime(9, 5, 0), 998.0, 21.25},
    {QTime(23, 59, 55), 1040.1, 0.0},
};

// The rows as the list model makes them in `locale`, with the header of the
// language first and the empty row of an empty list last.
ListRows RowsIn(const QLocale& locale, language::Language language) {
  ListRows rows;
  ListRow header;
  const language::TextId headers[] = {
      language::TextId::TForm1_StringGrid1_Header0, language::TextId::TForm1_StringGrid1_Header1,
      language::TextId::TForm1_StringGrid1_Header2, language::TextId::TForm1_StringGrid1_Header3};
  for (int c = 0; c < kListColumnCount; ++c) header[c] = language::Text(headers[c], language);
  rows.append(header);
  int n = 0;
  for (const Value& v : kValues) {
    rows.append({QString::number(++n), measurement::FormatDateTimeCell(kDay, measurement::TimeText(v.time), locale),
                 measurement::FormatPressureCell(v.pressure, locale),
                 measurement::FormatTemperatureCell(v.temperature, locale)});
  }
  rows.append(ListRow{});
  return rows;
}

QByteArray BytesOf(const ListRows& rows, int format) {
  switch (format) {
    case kListFormatCsv: return ListCsvBytes(rows);
    case kListFormatXls: return ListXlsBytes(rows);
    default: return ListTextBytes(rows);
  }
}

TEST(ListFileReader, ReadsBackWhatTheStationWroteInEveryFormatAndLocale) {
  const struct {
    const char* locale;
    language::Language language;
  } locales[] = {
      {"nl_NL", language::Language::Dutch},    // 3-6-2013, decimal comma
      {"en_US", language::Language::English},  // 6/3/13: month first
      {"en_GB", language::Language::English},  // 03/06/2013
      {"de_DE", language::Language::Dutch},    // 03.06.13, decimal comma
      {"fr_FR", language::Language::English},  // 03/06/2013, decimal comma
      {"C", language::Language::English},      // 3 Jun 2013: a station run without a locale
  };
  for (int format : {kListFormatText, kListFormatCsv, kListFormatXls}) {
    for (const auto& l : locales) {
      SCOPED_TRACE(std::string(l.locale) + " " + ListExtension(format).toStdString());
      const QLocale locale{QString::fromLatin1(l.locale)};
      const ListFileContents read = ReadListBytes(BytesOf(RowsIn(locale, l.language), format), format, kDay);
      EXPECT_EQ(read.state, ListFileContents::State::Read);
      EXPECT_TRUE(read.problems.empty()) << read.problems.front().what.toStdString();
      ASSERT_EQ(read.rows.size(), std::size(kValues));
      for (size_t i = 0; i < std::size(kValues); ++i) {
        EXPECT_EQ(read.rows[i].line, int(i) + 2);  // after the header
        EXPECT_EQ(read.rows[i].date, kDay);
        EXPECT_EQ(read.rows[i].time, kValues[i].time);
        EXPECT_EQ(read.rows[i].pressure, kValues[i].pressure);
        EXPECT_EQ(read.rows[i].temperature, kValues[i].temperature);
      }
    }
  }
}

TEST(ListFileReader, TheFileNameSettlesTheOrderOfDayAndMonth) {
  // "6/3/13": 3 June written month first, or 6 March day first.
  const QByteArray text = "1\t6/3/13  9.05.00\t1013.3\t21.50\r\n";
  const struct {
    const char* what;
    QDate fileDay;
    QDate expected;
  } cases[] = {
      {"named 3-6-2013: month first", QDate(2013, 6, 3), QDate(2013, 6, 3)},
      {"named 6-3-2013: day first", QDate(2013, 3, 6), QDate(2013, 3, 6)},
      {"no day in the name: day first", QDate(), QDate(2013, 3, 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ListFileContents read = ReadListBytes(text, kListFormatText, c.fileDay);
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.rows[0].date, c.expected);
  }
  // 25/12/13 can only be read day first, whatever the order preferred.
  const ListFileContents read = ReadListBytes("1\t12/24/13  9.05.00\t1013.3\t21.50\r\n", kListFormatText, QDate());
  ASSERT_EQ(read.rows.size(), 1u);
  EXPECT_EQ(read.rows[0].date, QDate(2013, 12, 24));
}

QByteArray Biff(std::initializer_list<int> values) {
  QByteArray bytes;
  for (int v : values) bytes.append(static_cast<char>(v));
  return bytes;
}

TEST(ListFileReader, EachDamagedLineIsToldByItsNumberAndLeftOut) {
  const QByteArray good = "1\t3-6-2013  9.05.00\t1013,3\t21,50\r\n";
  ListRows sheet{{"1", "3-6-2013  9.05.00", "1013,3", "21,50"}, {"2", "3-6-2013  9.05.05", "1013,4", "21,50"}};
  const QByteArray xls = ListXlsBytes(sheet);
  const struct {
    const char* what;
    int format;
    QByteArray bytes;
    ListFileContents::State state;
    size_t rows;
    std::vector<std::pair<int, const char*>> problems;  // line, a word of the message
  } cases[] = {
      {"pressure not a number",
       kListFormatText,
       good + "2\t3-6-2013  9.05.05\tabc\t21,50\r\n" + good,
       ListFileContents::State::Read,
       2,
       {{2, "pressure"}}},
      {"temperature with two decimal marks",
       kListFormatText,
       good + "2\t3-6-2013  9.05.05\t1013,3\t2.1,5\r\n",
       ListFileContents::State::Read,
       1,
       {{2, "temperature"}}},
      {"not a number the list would write",
       kListFormatText,
       good + "2\t3-6-2013  9.05.05\tNAN\t21,50\r\n",
       ListFileContents::State::Read,
       1,
       {{2, "pressure"}}},
      {"time out of range",
       kListFormatText,
       good + "2\t3-6-2013  25.05.05\t1013,3\t21,50\r\n",
       ListFileContents::State::Read,
       1,
       {{2, "date and time"}}},
      {"a date of two numbers",
       kListFormatText,
       "1\t3-6  9.05.00\t1013,3\t21,50\r\n" + good,
       ListFileContents::State::Read,
       1,
       {{1, "date and time"}}},
      {"a cell too few",
       kListFormatText,
       good + "2\t3-6-2013  9.05.05\t1013,3\r\n",
       ListFileContents::State::Read,
       1,
       {{2, "3 cells"}}},
      {"a line cut short at the end",
       kListFormatText,
       good + "2\t3-6-2013  9.0",
       ListFileContents::State::Read,
       1,
       {{2, "cells"}}},
      {"csv: a quote not closed",
       kListFormatCsv,
       "\"1\",\"3-6-2013  9.05.00\",\"1013,3\",\"21,50\"\r\n\"2\",\"3-6-2013  9.05.05\",\"1013,3\r\n",
       ListFileContents::State::Read,
       1,
       {{2, "quoted"}}},
      {"xls: cut inside a record",
       kListFormatXls,
       xls.left(xls.size() - 10),
       ListFileContents::State::Read,
       1,
       {{0, "cut short"}, {2, "missing"}}},
      {"xls: no end record",
       kListFormatXls,
       xls.left(xls.size() - 4),
       ListFileContents::State::Read,
       2,
       {{0, "end record"}}},
      {"xls: a label longer than its record",
       kListFormatXls,
       xls.left(12) + Biff({0x04, 0x02, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 'x'}) + xls.mid(12),
       ListFileContents::State::Read,
       2,
       {{1, "damaged cell"}}},
      {"xls: not the station's kind of sheet",
       kListFormatXls,
       QByteArray::fromHex("d0cf11e0a1b11ae1") + "rest",
       ListFileContents::State::NotAList,
       0,
       {{0, "BIFF"}}},
      {"text of something else",
       kListFormatText,
       "hello\r\nworld\r\n",
       ListFileContents::State::NotAList,
       0,
       {{1, "cells"}, {2, "cells"}}},
      {"empty: a list saved empty", kListFormatText, "\t\t\t\r\n", ListFileContents::State::Read, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ListFileContents read = ReadListBytes(c.bytes, c.format, QDate(2013, 6, 3));
    EXPECT_EQ(read.state, c.state);
    EXPECT_EQ(read.rows.size(), c.rows);
    ASSERT_EQ(read.problems.size(), c.problems.size());
    for (size_t i = 0; i < c.problems.size(); ++i) {
      EXPECT_EQ(read.problems[i].line, c.problems[i].first);
      EXPECT_TRUE(read.problems[i].what.contains(QString::fromLatin1(c.problems[i].second)))
          << read.problems[i].what.toStdString();
    }
  }
}

TEST(ListFileReader, NamesTellTheDayAndTheFormat) {
  EXPECT_EQ(ListFileDay("/data/6-3-2013.txt"), QDate(2013, 3, 6));
  EXPECT_EQ(ListFileDay("31-12-2024.XLS"), QDate(2024, 12, 31));
  EXPECT_FALSE(ListFileDay("06-03-2013.txt").isValid());  // not a name the station makes
  EXPECT_FALSE(ListFileDay("31-2-2024.txt").isValid());
  EXPECT_FALSE(ListFileDay("list.txt").isValid());
  EXPECT_EQ(ListFormatOfName("a/6-3-2013.TXT"), kListFormatText);
  EXPECT_EQ(ListFormatOfName("b.csv"), kListFormatCsv);
  EXPECT_EQ(ListFormatOfName("c.Xls"), kListFormatXls);
  EXPECT_EQ(ListFormatOfName("P_6-3-2013.png"), -1);
}

TEST(ListFileReader, AFileThatCannotBeOpenedIsUnreadable) {
  QTemporaryDir dir;
  const ListFileContents missing = ReadListFile(dir.filePath("6-3-2013.txt"));
  EXPECT_EQ(missing.state, ListFileContents::State::Unreadable);
  ASSERT_EQ(missing.problems.size(), 1u);
  EXPECT_EQ(missing.problems[0].line, 0);

  const QString path = dir.filePath("6-3-2013.csv");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(ListCsvBytes({{"1", "6-3-2013  0.00.05", "1013,3", "-3,50"}}));
  f.close();
  const ListFileContents read = ReadListFile(path);
  ASSERT_EQ(read.rows.size(), 1u);
  EXPECT_EQ(read.rows[0].date, QDate(2013, 3, 6));
  EXPECT_EQ(read.rows[0].temperature, -3.5);
}

}  // namespace
}  // namespace kestrova::station
