/*
 * Checks the Windows-1252 conversions in both directions. Each byte turns into one character and
 * back. Chosen bytes map to their known characters. Text the code page cannot hold is written with
 * question marks and reported as not fitting. The five undefined bytes, 0x81, 0x8D, 0x8F, 0x90 and
 * 0x9D, map to the control characters of the same value, so all 256 bytes round-trip.
 */
#include "settings/cp1252.h"

#include <gtest/gtest.h>

namespace kestrova::settings {
namespace {

TEST(Cp1252, EveryByteComesBackFromText) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const QByteArray byte(1, char(b));
    const QString text = FromCp1252(byte);
    ASSERT_EQ(text.size(), 1);
    EXPECT_EQ(ToCp1252(text), byte);
    EXPECT_TRUE(FitsCp1252(text));
  }
}

TEST(Cp1252, BytesMapToTheirCharacters) {
  struct Case {
    unsigned char byte;
    char16_t character;
  };
  const Case cases[] = {
      {0x00, u'\0'},  {0x41, u'A'},      {0x7F, 0x007F}, {0x80, u'\u20AC'},  // euro sign
      {0x81, 0x0081}, {0x8A, u'\u0160'}, {0x8D, 0x008D}, {0x8F, 0x008F},    {0x90, 0x0090},    {0x92, u'\u2019'},
      {0x9D, 0x009D}, {0x9F, u'\u0178'}, {0xA0, 0x00A0}, {0xB0, u'\u00B0'}, {0xE9, u'\u00E9'}, {0xFF, u'\u00FF'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.byte));
    EXPECT_EQ(FromCp1252(QByteArray(1, char(c.byte))), QString(QChar(c.character)));
    EXPECT_EQ(ToCp1252(QString(QChar(c.character))), QByteArray(1, char(c.byte)));
  }
}

TEST(Cp1252, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  struct Case {
    const char* name;
    QString text;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"letters of other code pages", QStringLiteral(u"\u0141\u00F3d\u017A"),
       QByteArray("?\xF3"
                  "d?")},
      {"U+0080 is not the euro byte", QString(QChar(0x0080)), QByteArray("?")},
      {"a surrogate pair is one character", QStringLiteral(u"a\U0001F600b"), QByteArray("a?b")},
      {"a lone surrogate", QString(QChar(0xD800)) + u'x', QByteArray("?x")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A surrogate pair becomes a single question mark, not two, and a lone surrogate also gives
    // one.
    EXPECT_EQ(ToCp1252(c.text), c.bytes);
    EXPECT_FALSE(FitsCp1252(c.text));
  }
}

}  // namespace
}  // namespace kestrova::settings
