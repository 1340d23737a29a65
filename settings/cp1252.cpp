#include "settings/cp1252.h"

#include <array>

namespace kestrova::settings {
namespace {

// Characters of the bytes 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> kHighControlBlock = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

// The byte for one UTF-16 unit, or -1 when the code page has none.
int ByteFor(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < int(kHighControlBlock.size()); ++i) {
    if (kHighControlBlock[i] == c) return 0x80 + i;
  }
  return -1;
}

}  // namespace

QString FromCp1252(QByteArrayView bytes) {
  QString text(bytes.size(), Qt::Uninitialized);
  QChar* out = text.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    out[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHighControlBlock[b - 0x80]) : QChar(b);
  }
  return text;
}

QByteArray ToCp1252(QStringView text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    const int b = ByteFor(c);
    if (b >= 0) {
      bytes.append(static_cast<char>(b));
      continue;
    }
    bytes.append('?');
    // A complete surrogate pair is one character of the text.
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
  }
  return bytes;
}

bool FitsCp1252(QStringView text) {
  for (QChar c : text) {
    if (ByteFor(c.unicode()) < 0) return false;
  }
  return true;
}

}  // namespace kestrova::settings
