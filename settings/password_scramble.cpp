#include "settings/password_scramble.h"

#include "settings/cp1252.h"
#include "settings/ini_file.h"

namespace kestrova::settings {
namespace {

bool IsBlankByte(char c) { return c == ' ' || c == '\t'; }

// True when the bytes survive a trip through a value line unchanged.
bool StoresAsIs(QByteArrayView s) {
  for (char c : s) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  if (s.isEmpty()) return true;
  if (IsBlankByte(s.front()) || IsBlankByte(s.back())) return false;
  return !(s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front());
}

}  // namespace

QByteArray ScramblePasswordBytes(QByteArrayView plain) {
  QByteArray out(plain.size(), Qt::Uninitialized);
  for (qsizetype n = 0; n < plain.size(); ++n) {
    const int i = int(n) + 1;
    int v = static_cast<unsigned char>(plain[n]) + i + kPasswordScrambleOffset;
    if (v > 255) v -= 255;
    out[n] = static_cast<char>(v & 0xFF);
  }
  return out;
}

QByteArray UnscramblePasswordBytes(QByteArrayView scrambled) {
  QByteArray out(scrambled.size(), Qt::Uninitialized);
  for (qsizetype n = 0; n < scrambled.size(); ++n) {
    const int i = int(n) + 1;
    int v = static_cast<unsigned char>(scrambled[n]) - i - kPasswordScrambleOffset;
    if (v < 0) v += 255;
    out[n] = static_cast<char>(v & 0xFF);
  }
  return out;
}

QString ScramblePassword(QStringView text) { return FromCp1252(ScramblePasswordBytes(ToCp1252(text))); }

QString UnscramblePassword(QStringView text) { return FromCp1252(UnscramblePasswordBytes(ToCp1252(text))); }

QString EncodeScrambledValue(QByteArrayView scrambled) {
  if (StoresAsIs(scrambled)) return FromCp1252(scrambled);
  QByteArray quoted = "\"";
  for (char c : scrambled) {
    switch (c) {
      case '\\': quoted += "\\\\"; break;
      case '\r': quoted += "\\r"; break;
      case '\n': quoted += "\\n"; break;
      case '\0': quoted += "\\0"; break;
      default: quoted += c;
    }
  }
  quoted += '"';
  return FromCp1252(quoted);
}

QByteArray DecodeScrambledValue(QStringView rawValue) {
  const QByteArray raw = ToCp1252(rawValue);
  if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') {
    // Like any other value: one pair of single quotes dropped, length cut.
    QByteArrayView v = raw;
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') v = v.sliced(1, v.size() - 2);
    return v.first(qMin(v.size(), kIniMaxValueLength)).toByteArray();
  }
  const QByteArrayView inner = QByteArrayView(raw).sliced(1, raw.size() - 2);
  QByteArray out;
  out.reserve(inner.size());
  for (qsizetype n = 0; n < inner.size(); ++n) {
    const char c = inner[n];
    const char next = n + 1 < inner.size() ? inner[n + 1] : '\0';
    if (c == '\\' && (next == '\\' || next == 'r' || next == 'n' || next == '0')) {
      out += next == 'r' ? '\r' : next == 'n' ? '\n' : next == '0' ? '\0' : '\\';
      ++n;
    } else {
      out += c;  // a lone backslash stands for itself
    }
  }
  return out.first(qMin(out.size(), kIniMaxValueLength));
}

}  // namespace kestrova::settings
