// The password shift, and how a scrambled password travels through a value line.
#include "settings/password_scramble.h"

#include <gtest/gtest.h>

#include <random>

#include "settings/cp1252.h"
#include "settings/ini_file.h"
#include "settings/settings_table.h"

namespace kestrova::settings {
namespace {

using namespace Qt::StringLiterals;

QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(char(v));
  return out;
}

TEST(PasswordScramble, KnownValues) {
  // K is 7: position i adds i + 7, and a sum above 255 loses 255 (not 256).
  struct Case {
    const char* name;
    QByteArray plain;
    QByteArray scrambled;
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"letters", "abc", "ikm"},  // 97+8, 98+9, 99+10
      {"sum of exactly 255 stays", Bytes({247}), Bytes({255})},
      {"sum of 256 becomes 1", Bytes({248}), Bytes({1})},
      {"sum of 258 becomes 3", Bytes({250}), Bytes({3})},
      {"zero byte", Bytes({0, 0}), Bytes({8, 9})},
      {"last exact position", QByteArray(kPasswordExactLength - 1, 'a') + char(254),
       ScramblePasswordBytes(QByteArray(kPasswordExactLength - 1, 'a')) + char(254 + 256 - 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScramblePasswordBytes(c.plain), c.scrambled);
    EXPECT_EQ(UnscramblePasswordBytes(c.scrambled), c.plain);
  }
}

TEST(PasswordScramble, EveryByteAtEveryExactPositionReadsBack) {
  for (int b = 0; b <= 254; ++b) {
    SCOPED_TRACE(b);
    const QByteArray plain(kPasswordExactLength, char(b));
    const QByteArray scrambled = ScramblePasswordBytes(plain);
    ASSERT_EQ(scrambled.size(), plain.size());
    ASSERT_EQ(UnscramblePasswordBytes(scrambled), plain);
  }
}

TEST(PasswordScramble, Byte255ReadsBackAsZero) {
  // Up to the position before the last exact one; at the last one the sum
  // reaches 511, whose low 8 bits (0) read back as 255.
  const QByteArray plain(kPasswordExactLength - 1, char(255));
  EXPECT_EQ(UnscramblePasswordBytes(ScramblePasswordBytes(plain)), QByteArray(plain.size(), '\0'));
  const QByteArray last = QByteArray(kPasswordExactLength - 1, 'a') + char(255);
  EXPECT_EQ(UnscramblePasswordBytes(ScramblePasswordBytes(last)).back(), char(255));
}

TEST(PasswordScramble, TextGoesThroughTheCodePage) {
  const QString password = u"gr\u00FCn\u20AC \u00B0"_s;
  const QString scrambled = ScramblePassword(password);
  EXPECT_EQ(scrambled.size(), password.size());
  EXPECT_EQ(ToCp1252(scrambled), ScramblePasswordBytes(ToCp1252(password)));
  EXPECT_EQ(UnscramblePassword(scrambled), password);
  EXPECT_EQ(ScramblePassword(u""), QString());
  // A character the code page lacks is stored as "?".
  EXPECT_EQ(UnscramblePassword(ScramblePassword(u"\u0141x")), u"?x"_s);
  // Long passwords keep their length; past the exact positions they may differ.
  EXPECT_EQ(ScramblePassword(QString(5000, u'z')).size(), 5000);
}

TEST(ScrambledValue, StoredAsItIsWhenReadingGivesItBack) {
  struct Case {
    const char* name;
    QByteArray scrambled;
    QByteArray stored;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"plain", "ikm", "ikm"},
      {"blank inside", "a b", "a b"},
      {"quote on one side", "\"ab", "\"ab"},
      {"different quotes", "'ab\"", "'ab\""},
      {"backslash", "a\\b", "a\\b"},
      {"equals sign and brackets", "=[x]=", "=[x]="},
      {"blank at the start", " ab", "\" ab\""},
      {"tab at the end", "ab\t", "\"ab\t\""},
      {"double quotes around", "\"a\\b\"", "\"\"a\\\\b\"\""},
      {"single quotes around", "'ab'", "\"'ab'\""},
      {"line ends", "a\rb\nc", "\"a\\rb\\nc\""},
      {"NUL", QByteArray("a\0b", 3), "\"a\\0b\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString stored = EncodeScrambledValue(c.scrambled);
    EXPECT_EQ(ToCp1252(stored), c.stored);
    EXPECT_EQ(DecodeScrambledValue(stored), c.scrambled);
  }
}

TEST(ScrambledValue, HandWrittenValuesReadLikeOtherValues) {
  EXPECT_EQ(DecodeScrambledValue(u"'ikm'"), "ikm");
  EXPECT_EQ(DecodeScrambledValue(u"\"ikm\""), "ikm");
  EXPECT_EQ(DecodeScrambledValue(u"\"a\\x\""), "a\\x");  // a backslash before anything else stays
  EXPECT_EQ(DecodeScrambledValue(u"\"a\\\""), "a\\");
  EXPECT_EQ(DecodeScrambledValue(u"\""), "\"");
  EXPECT_EQ(DecodeScrambledValue(QString(3000, u'x')).size(), kIniMaxValueLength);
}

// Every password of up to 200 characters made of bytes 0..254 must come back
// from the file, including those whose scrambled form holds line ends,
// blanks or quotes at its ends.
TEST(ScrambledValue, EveryShortPasswordReadsBackFromTheFile) {
  std::mt19937 random(20130306);
  std::vector<QByteArray> passwords;
  for (int b = 0; b <= 254; ++b) passwords.push_back(QByteArray(200, char(b)));
  for (int n = 0; n < 2000; ++n) {
    QByteArray p(int(random() % 201), '\0');
    for (char& c : p) c = char(random() % 255);
    passwords.push_back(p);
  }
  // Bytes that scramble at position 1 into CR, LF, a blank, a quote.
  for (int target : {'\r', '\n', ' ', '\t', '"', '\''}) {
    const int plain = (target - 1 - kPasswordScrambleOffset + 255) % 255;
    passwords.push_back(QByteArray(1, char(plain)));
    passwords.push_back(QByteArray(1, char(plain)) + "x" + QByteArray(1, char(plain)));
  }

  for (const QByteArray& password : passwords) {
    SCOPED_TRACE(password.toHex().toStdString());
    StationSettings values = DefaultSettings();
    values.ftpPassword = FromCp1252(password);
    values.wuPassword = FromCp1252(password.right(password.size() / 2));
    IniFile written;
    SaveSettings(values, written);
    IniFile reread;
    reread.SetContent(written.Content());
    const StationSettings back = LoadSettings(reread);
    ASSERT_EQ(ToCp1252(back.ftpPassword), password);
    ASSERT_EQ(back.wuPassword, values.wuPassword);
    ASSERT_EQ(back, values);
  }
}

TEST(ScrambledValue, EmptyPasswordIsAnEmptyValue) {
  StationSettings values = DefaultSettings();
  IniFile ini;
  SaveSettings(values, ini);
  EXPECT_EQ(ini.RawValue(u"FTP", u"Password"), u""_s);
  EXPECT_EQ(ini.RawValue(u"Wunderground", u"Password"), u""_s);
  EXPECT_EQ(LoadSettings(ini).ftpPassword, QString());
}

}  // namespace
}  // namespace kestrova::settings
