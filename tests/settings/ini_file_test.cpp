// The INI rules in memory: how values are found and read, how numbers parse,
// and where writes land in the bytes.
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "tests/settings/test_support.h"

namespace kestrova::settings {
namespace {

using testutil::CrLfLines;
using testutil::RawBytes;
using namespace Qt::StringLiterals;

// Every in-memory test starts from bytes given to SetContent, so no file on disk is read or
// written.
IniFile FromBytes(const QByteArray& bytes) {
  IniFile ini;
  ini.SetContent(bytes);
  return ini;
}

// Blanks and tabs are trimmed first, and then one matching quote pair goes: `  " x "  ` gives " x
// ", with the inner blanks kept. The first matching key wins, but a section with no such key lets
// the search go on into a later section of the same name. Without a byte order mark each byte maps
// through the code page (0xB0 to °, 0x80 to €). After the mark the rest is read as UTF-8.
TEST(IniRead, ValuesAreFoundAndCleanedAsThePrivateProfileFunctionsDo) {
  struct Case {
    const char* name;
    QByteArray file;
    // Here nullopt means the key was not found, which is different from an empty string.
    std::optional<QString> expected;  // Value("S", "Key")
  };
  // A line may end in CR LF, LF alone or CR alone. A header with no closing bracket still opens
  // its section, and text after the bracket is ignored.
  const Case cases[] = {
      {"plain", "[S]\r\nKey=5\r\n", u"5"_s},
      {"section and key in any letter case", "[s]\r\nKEY=5\r\n", u"5"_s},
      {"blanks and tabs around the value", "[S]\r\nKey=  \t x y \t \r\n", u"x y"_s},
      {"blanks around the key and before the line", "[S]\r\n  Key  =v\r\n", u"v"_s},
      {"double quotes dropped", "[S]\r\nKey=\"a b\"\r\n", u"a b"_s},
      {"single quotes dropped", "[S]\r\nKey='a b'\r\n", u"a b"_s},
      {"only one pair of quotes", "[S]\r\nKey=\"\"x\"\"\r\n", u"\"x\""_s},
      {"quotes inside blanks, blanks inside quotes", "[S]\r\nKey=  \" x \"  \r\n", u" x "_s},
      {"mismatched quotes kept", "[S]\r\nKey=\"x'\r\n", u"\"x'"_s},
      {"quote on one side kept", "[S]\r\nKey=\"x\r\n", u"\"x"_s},
      {"a lone quote kept", "[S]\r\nKey=\"\r\n", u"\""_s},
      {"empty value is empty, not missing", "[S]\r\nKey=\r\n", u""_s},
      {"missing key", "[S]\r\nOther=1\r\n", std::nullopt},
      {"key in another section", "[T]\r\nKey=1\r\n", std::nullopt},
      {"key before any section", "Key=1\r\n[S]\r\n", std::nullopt},
      {"first of two equal keys", "[S]\r\nKey=1\r\nkey=2\r\n", u"1"_s},
      {"repeated section searched on", "[S]\r\nA=1\r\n[T]\r\nKey=0\r\n[s]\r\nKey=2\r\n", u"2"_s},
      {"line ends LF only", "[S]\nKey=1\n", u"1"_s},
      {"line ends CR only", "[S]\rKey=1\r", u"1"_s},
      {"no line end at the end", "[S]\r\nKey=1", u"1"_s},
      {"a line without = is no key", "[S]\r\nKey\r\n", std::nullopt},
      {"= inside the value", "[S]\r\nKey=a=b\r\n", u"a=b"_s},
      {"blanks inside the brackets", "[ S ]\r\nKey=1\r\n", u"1"_s},
      {"text after the bracket", "[S] ; note\r\nKey=1\r\n", u"1"_s},
      {"section without closing bracket", "[S\r\nKey=1\r\n", u"1"_s},
      {"a comment is no key of ours", "[S]\r\n;Key=9\r\nKey=1\r\n", u"1"_s},
      {"a byte of the code page", "[S]\r\nKey=\xB0\x80\r\n", u"\u00B0\u20AC"_s},
      {"NUL inside the value", RawBytes("[S]\r\nKey=a\0b\r\n"), QString::fromUtf16(u"a\0b", 3)},
      {"UTF-8 without mark is read byte by byte", "[S]\r\nKey=\xC2\xB0\r\n", u"\u00C2\u00B0"_s},
      {"UTF-8 after a byte order mark", "\xEF\xBB\xBF[S]\r\nKey=\xC2\xB0\r\n", u"\u00B0"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The trace puts the case name into any failure, and EXPECT lets the loop go on to the
    // remaining cases.
    EXPECT_EQ(FromBytes(c.file).Value(u"S", u"Key"), c.expected);
  }
}

// RawValue keeps all 5002 bytes with both quotes. Value drops the quotes before cutting, so the
// result is 2047 x's without quotes. If the cut came first, the closing quote would be gone and
// the opening one would stay. Next=1 shows that the long line does not swallow the line after it.
TEST(IniRead, ValueIsCutTo2047CharactersAfterTheQuotesGo) {
  const QByteArray longValue(5000, 'x');
  IniFile ini = FromBytes("[S]\r\nKey=\"" + longValue + "\"\r\nNext=1\r\n");
  EXPECT_EQ(ini.Value(u"S", u"Key"), QString(2047, u'x'));
  EXPECT_EQ(ini.RawValue(u"S", u"Key")->size(), 5002);
  EXPECT_EQ(ini.Value(u"S", u"Next"), u"1"_s);

  IniFile exact = FromBytes("[S]\r\nKey=" + QByteArray(2047, 'y') + "\r\n");
  EXPECT_EQ(exact.Value(u"S", u"Key")->size(), 2047);
}

// The accepted forms are an optional sign and then decimal, $hex or 0x/0X hex. Hex of up to 32
// bits wraps into int, so $FFFFFFFF gives -1 and 0x80000000 gives INT_MIN. Decimal outside int is
// refused. A sign goes before the prefix: -$10 gives -16, but $-5 is refused. Leading zeros may be
// of any count.
TEST(IniRead, IntegersParseOnlyInTheAcceptedForms) {
  struct Case {
    const char* text;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {"5", 5},
      {"-40", -40},
      {"+7", 7},
      {"0", 0},
      {"007", 7},
      {"$FF", 255},
      {"$ff", 255},
      {"0xFF0000", 16711680},
      {"0XfF", 255},
      {"-$10", -16},
      {"$000000001", 1},
      {"$FFFFFFFF", -1},
      {"0x80000000", INT_MIN},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"00000000000000000000000012", 12},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"$100000000", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"yes", std::nullopt},
      {"1.5", std::nullopt},
      {"1e3", std::nullopt},
      {"5 ", std::nullopt},
      {" 5", std::nullopt},
      {"5;", std::nullopt},
      {"0x1G", std::nullopt},
      {"--5", std::nullopt},
      {"+-5", std::nullopt},
      {"$-5", std::nullopt},
      {"x10", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseIniInteger(QString::fromLatin1(c.text)), c.expected);
  }
  // Digits of other scripts are not digits here.
  EXPECT_EQ(ParseIniInteger(u"\u0663"), std::nullopt);
  EXPECT_EQ(ParseIniInteger(u"\uFF15"), std::nullopt);
}

// ReadInteger parses the cleaned value, so "12" in quotes and 12 with blanks around it both give
// 12. ParseIniInteger alone refuses " 5". A word, an empty value or a missing key gives the
// fallback.
TEST(IniRead, IntegersAndBooleansFallBackWhenNotANumber) {
  const IniFile ini = FromBytes(CrLfLines(
      {"[S]", "Quoted=\"12\"", "Padded=  12  ", "Word=yes", "Two=2", "Zero=0", "Minus=-1", "Empty=", "Hex=0x10"}));
  EXPECT_EQ(ini.ReadInteger(u"S", u"Quoted", 9), 12);
  EXPECT_EQ(ini.ReadInteger(u"S", u"Padded", 9), 12);
  EXPECT_EQ(ini.ReadInteger(u"S", u"Word", 9), 9);
  EXPECT_EQ(ini.ReadInteger(u"S", u"Empty", 9), 9);
  EXPECT_EQ(ini.ReadInteger(u"S", u"Missing", 9), 9);
  EXPECT_EQ(ini.ReadInteger(u"S", u"Hex", 9), 16);

  // A value that parses is true unless it is zero, so 2 and -1 are true. Text such as "yes", an
  // empty value or a missing key gives the default instead.
  EXPECT_FALSE(ini.ReadBool(u"S", u"Word", false));
  EXPECT_TRUE(ini.ReadBool(u"S", u"Word", true));
  EXPECT_TRUE(ini.ReadBool(u"S", u"Two", false));
  EXPECT_TRUE(ini.ReadBool(u"S", u"Minus", false));
  EXPECT_FALSE(ini.ReadBool(u"S", u"Zero", true));
  EXPECT_TRUE(ini.ReadBool(u"S", u"Empty", true));
  EXPECT_FALSE(ini.ReadBool(u"S", u"Missing", false));
}

// Sections appear in the order of their first write, and each key joins its own section. So
// Smoothing lands under General, before [FTP], though it was written after Host. A bool is stored
// as 1, an empty string as "User=", and every line ends in CR LF.
TEST(IniWrite, NewFileHasSectionsAndKeysInWritingOrder) {
  IniFile ini;
  ini.WriteInteger(u"General", u"Averaging", 5);
  ini.WriteString(u"FTP", u"Host", u"ftp.example.org"_s);
  ini.WriteBool(u"General", u"Smoothing", true);
  ini.WriteString(u"FTP", u"User", {});
  EXPECT_EQ(ini.Content(),
            CrLfLines({"[General]", "Averaging=5", "Smoothing=1", "[FTP]", "Host=ftp.example.org", "User="}));
}

// Sections and keys match in any letter case. The rewritten line keeps the file's spelling of the
// key ("averaging", "Host") and its line end. The blanks around "=" and the value are dropped. The
// comment and the LF-ended Other line stay byte for byte.
TEST(IniWrite, ExistingKeyKeepsItsLineSpellingAndLineEnd) {
  IniFile ini = FromBytes("[General]\r\n; comment\r\n  averaging = 3  \r\nOther=x\n[FTP]\r\nHost=h\r\n");
  ini.WriteInteger(u"General", u"Averaging", 10);
  ini.WriteString(u"FTP", u"HOST", u"new"_s);
  EXPECT_EQ(ini.Content(), "[General]\r\n; comment\r\naveraging=10\r\nOther=x\n[FTP]\r\nHost=new\r\n");
}

// A new key goes after the last key line of the first matching section, not at the end of the
// section. Blank lines and comments that lead into the next section stay with it. An empty section
// gets the key right after its header. A last line with no line end gets CR LF before the new
// line. A missing section is appended with CR LF even when the file uses LF.
TEST(IniWrite, MissingKeyGoesAfterTheLastSettingOfItsSection) {
  struct Case {
    const char* name;
    QByteArray before;
    QByteArray after;  // once General/B=2 is written
  };
  const Case cases[] = {
      {"before the blank line and comment that close the section",
       "[General]\r\nA=1\r\n\r\n; about ftp\r\n[FTP]\r\nHost=h\r\n",
       "[General]\r\nA=1\r\nB=2\r\n\r\n; about ftp\r\n[FTP]\r\nHost=h\r\n"},
      {"after a comment between settings", "[General]\r\nA=1\r\n; c\r\nC=3\r\n[FTP]\r\n",
       "[General]\r\nA=1\r\n; c\r\nC=3\r\nB=2\r\n[FTP]\r\n"},
      {"right after the header of an empty section", "[General]\r\n\r\n[FTP]\r\n", "[General]\r\nB=2\r\n\r\n[FTP]\r\n"},
      {"into the first of two sections of that name", "[General]\r\nA=1\r\n[FTP]\r\n[general]\r\nC=3\r\n",
       "[General]\r\nA=1\r\nB=2\r\n[FTP]\r\n[general]\r\nC=3\r\n"},
      {"last line without a line end", "[General]\r\nA=1", "[General]\r\nA=1\r\nB=2\r\n"},
      {"missing section at the end of the file", "; just a comment", "; just a comment\r\n[General]\r\nB=2\r\n"},
      {"section appended after LF lines, which stay LF", "[FTP]\nHost=h\n", "[FTP]\nHost=h\n[General]\r\nB=2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniFile ini = FromBytes(c.before);
    // The write reports success. ASSERT stops the test at the first case that fails.
    ASSERT_TRUE(ini.WriteInteger(u"General", u"B", 2));
    EXPECT_EQ(ini.Content(), c.after);
  }
}

// The write lands on the same first match that reading finds, so ReadInteger returns 7 and later
// duplicates stay untouched. In the second file the first [S] has no Key, so the first Key of [s]
// is the one rewritten.
TEST(IniWrite, FirstOfDuplicateKeysIsWrittenAndTheOtherStays) {
  IniFile ini = FromBytes("[S]\r\nKey=1\r\n[T]\r\n[s]\r\nKey=2\r\nKEY=3\r\n");
  ini.WriteInteger(u"S", u"Key", 7);
  EXPECT_EQ(ini.Content(), "[S]\r\nKey=7\r\n[T]\r\n[s]\r\nKey=2\r\nKEY=3\r\n");
  EXPECT_EQ(ini.ReadInteger(u"S", u"Key", 0), 7);

  IniFile later = FromBytes("[S]\r\nA=1\r\n[s]\r\nKey=2\r\nKey=3\r\n");
  later.WriteInteger(u"S", u"Key", 7);
  EXPECT_EQ(later.Content(), "[S]\r\nA=1\r\n[s]\r\nKey=7\r\nKey=3\r\n");
}

// Each CR and LF in the value becomes one blank, so "\r\n" turns into two blanks. The injected
// "[FTP]" stays inside the Header value, and no FTP section comes into being.
TEST(IniWrite, ValueCannotStartALineOfItsOwn) {
  IniFile ini = FromBytes("[General]\r\n");
  ini.WriteString(u"General", u"Header", u"a\r\n[FTP]\nHost=evil\rx"_s);
  EXPECT_EQ(ini.Content(), "[General]\r\nHeader=a  [FTP] Host=evil x\r\n");
  EXPECT_EQ(ini.Value(u"FTP", u"Host"), std::nullopt);
}

// A refused name makes the write return false and leaves the content byte for byte as it was.
TEST(IniWrite, NamesThatCannotStandInTheFileAreRefused) {
  struct Case {
    const char* name;
    QString section;
    QString key;
  };
  const Case cases[] = {
      {"empty section", u""_s, u"K"_s},
      {"empty key", u"S"_s, u""_s},
      {"blank before key", u"S"_s, u" K"_s},
      {"blank after section", u"S "_s, u"K"_s},
      {"= in key", u"S"_s, u"a=b"_s},
      {"key that looks like a section", u"S"_s, u"[K"_s},
      {"] in section", u"a]b"_s, u"K"_s},
      {"line break in key", u"S"_s, u"a\nb"_s},
      {"line break in section", u"a\rb"_s, u"K"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniFile ini = FromBytes("[S]\r\nK=1\r\n");
    EXPECT_FALSE(ini.WriteString(c.section, c.key, u"v"_s));
    EXPECT_EQ(ini.Content(), "[S]\r\nK=1\r\n");
  }
}

// The content is the bytes as set, including empty input, NUL, 0xFF, mixed and doubled line ends,
// 0x1A, and a byte order mark alone.
TEST(IniWrite, UntouchedContentComesOutByteForByte) {
  const QByteArray samples[] = {
      "",
      "\r\n\r\n",
      "[General]\r\nAveraging=5",
      "junk before\n[S]\rKey = 1 \r\n;c\n\n[T]\r\n=\r\n[\r\n",
      RawBytes("\0\xFF\r\r\n\n\x1A[\x80]=\0\r\n"),
      "\xEF\xBB\xBF[S]\r\nKey=\xC3\xA9\r\n",
      "\xEF\xBB\xBF",
  };
  for (const QByteArray& bytes : samples) {
    SCOPED_TRACE(bytes.toHex().toStdString());
    EXPECT_EQ(FromBytes(bytes).Content(), bytes);
  }
}

// A new file uses the code page. A character it lacks, such as Ł, is stored as "?". A file that
// began with a byte order mark stays UTF-8: ° is written as C2 B0 and Ł as C5 81. FileEncoding
// reports which of the two applies.
TEST(IniWrite, TextIsStoredInTheFilesCodePage) {
  IniFile cp1252;
  cp1252.WriteString(u"S", u"Key", u"(\u00B0C.) \u20AC \u0141"_s);
  EXPECT_EQ(cp1252.Content(),
            "[S]\r\nKey=(\xB0"
            "C.) \x80 ?\r\n");
  EXPECT_EQ(cp1252.FileEncoding(), IniFile::Encoding::Cp1252);

  IniFile utf8 = FromBytes("\xEF\xBB\xBF[S]\r\nKey=x\r\n");
  utf8.WriteString(u"S", u"Key", u"\u00B0\u0141"_s);
  EXPECT_EQ(utf8.Content(), "\xEF\xBB\xBF[S]\r\nKey=\xC2\xB0\xC5\x81\r\n");
  EXPECT_EQ(utf8.FileEncoding(), IniFile::Encoding::Utf8WithBom);
}

}  // namespace
}  // namespace kestrova::settings
