#include "settings/ini_file.h"

#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <utility>

#include "platform/files/atomic_file_writer.h"
#include "platform/files/checked_file.h"
#include "settings/cp1252.h"

namespace kestrova::settings {
namespace {

// No settings file comes near this (the station's is a few KB).
constexpr qint64 kMaxIniBytes = 1024 * 1024;

const QByteArray kCrLf = QByteArrayLiteral("\r\n");
const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }
bool IsBlankByte(char c) { return c == ' ' || c == '\t'; }

QStringView TrimBlanks(QStringView s) {
  qsizetype begin = 0;
  qsizetype end = s.size();
  while (begin < end && IsBlank(s[begin])) ++begin;
  while (end > begin && IsBlank(s[end - 1])) --end;
  return s.sliced(begin, end - begin);
}

QByteArrayView TrimBlankBytes(QByteArrayView s) {
  qsizetype begin = 0;
  qsizetype end = s.size();
  while (begin < end && IsBlankByte(s[begin])) ++begin;
  while (end > begin && IsBlankByte(s[end - 1])) --end;
  return s.sliced(begin, end - begin);
}

bool SameName(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

bool UsableName(QStringView name) {
  if (name.isEmpty() || TrimBlanks(name).size() != name.size()) return false;
  return !name.contains(u'\r') && !name.contains(u'\n');
}

}  // namespace

std::optional<int> ParseIniInteger(QStringView text) {
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && text[i] == u'$') {
    hex = true;
    i += 1;
  } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  if (i == text.size()) return std::nullopt;  // no digits at all

  if (hex) {
    std::uint64_t bits = 0;
    for (; i < text.size(); ++i) {
      const int d = HexDigit(text[i]);
      if (d < 0) return std::nullopt;
      bits = bits * 16 + std::uint64_t(d);
      if (bits > 0xFFFFFFFFu) return std::nullopt;
    }
    std::uint32_t pattern = static_cast<std::uint32_t>(bits);
    if (negative) pattern = 0u - pattern;
    return static_cast<std::int32_t>(pattern);
  }

  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    if (u < u'0' || u > u'9') return std::nullopt;
    magnitude = magnitude * 10 + (u - u'0');
    if (magnitude > std::int64_t(1) << 31) return std::nullopt;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<int>(value);
}

IniFile::IniFile(QString path) : path_(std::move(path)) {}

QString IniFile::Decode(QByteArrayView bytes) const {
  return encoding_ == Encoding::Utf8WithBom ? QString::fromUtf8(bytes) : FromCp1252(bytes);
}

QByteArray IniFile::Encode(QStringView text) const {
  return encoding_ == Encoding::Utf8WithBom ? text.toUtf8() : ToCp1252(text);
}

IniFile::Line IniFile::MakeLine(QByteArray text, QByteArray end) const {
  Line line;
  line.text = std::move(text);
  line.end = std::move(end);
  const QString decoded = Decode(line.text);
  QStringView t = decoded;
  qsizetype lead = 0;
  while (lead < t.size() && IsBlank(t[lead])) ++lead;
  t = t.sliced(lead);
  if (t.startsWith(u'[')) {
    qsizetype close = t.indexOf(u']');
    if (close < 0) close = t.size();
    line.kind = Kind::Section;
    line.name = TrimBlanks(t.sliced(1, close - 1)).toString();
  } else if (const qsizetype eq = t.indexOf(u'='); eq >= 0) {
    line.kind = Kind::Key;
    line.name = TrimBlanks(t.first(eq)).toString();
    line.value = t.sliced(eq + 1).toString();
  }
  return line;
}

void IniFile::SetContent(QByteArrayView bytes) {
  lines_.clear();
  unreadable_ = false;
  encoding_ = Encoding::Cp1252;
  if (bytes.startsWith(kUtf8Bom)) {
    encoding_ = Encoding::Utf8WithBom;
    bytes = bytes.sliced(kUtf8Bom.size());
  }
  qsizetype start = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    qsizetype endLength = 1;
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') endLength = 2;
    lines_.append(MakeLine(bytes.sliced(start, i - start).toByteArray(), bytes.sliced(i, endLength).toByteArray()));
    i += endLength - 1;
    start = i + 1;
  }
  if (start < bytes.size()) lines_.append(MakeLine(bytes.sliced(start).toByteArray(), {}));
}

QByteArray IniFile::Content() const {
  QByteArray out;
  if (encoding_ == Encoding::Utf8WithBom) out += kUtf8Bom;
  for (const Line& line : lines_) {
    out += line.text;
    out += line.end;
  }
  return out;
}

bool IniFile::Load() {
  error_.clear();
  SetContent({});
  // Read by the rule for files the station did not make: a file of at most
  // kMaxIniBytes, a link only to a file in its own folder.
  platform::CheckedFile file(path_, platform::Links::InFolder, kMaxIniBytes, "settings file");
  if (file.Missing()) return true;
  const std::optional<QByteArray> bytes = file.ReadAll();
  if (!bytes) {
    error_ = file.Reason();
    unreadable_ = true;
    return false;
  }
  SetContent(*bytes);
  return true;
}

bool IniFile::Save() {
  error_.clear();
  if (unreadable_) {
    error_ = QStringLiteral("the existing file could not be read and is left alone");
    return false;
  }
  const QFileInfo info(path_);
  if (info.exists() && (!info.isWritable() || !info.permission(QFileDevice::WriteOwner))) {
    error_ = QStringLiteral("the file is read-only");
    return false;
  }
  // The file is ours alone from the start; the rename keeps the mode.
  platform::AtomicFileWriter writer;
  writer.SetPermissions(0600);
  if (!writer.Write(path_, Content())) {
    error_ = writer.ErrorString();
    return false;
  }
  return true;
}

qsizetype IniFile::FindKey(QStringView section, QStringView key) const {
  bool inSection = false;
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.kind == Kind::Section) {
      inSection = SameName(line.name, section);
    } else if (inSection && line.kind == Kind::Key && SameName(line.name, key)) {
      return i;
    }
  }
  return -1;
}

bool IniFile::HasSection(QStringView section) const {
  for (const Line& line : lines_) {
    if (line.kind == Kind::Section && SameName(line.name, section)) return true;
  }
  return false;
}

std::optional<QString> IniFile::RawValue(QStringView section, QStringView key) const {
  const qsizetype i = FindKey(section, key);
  if (i < 0) return std::nullopt;
  return TrimBlanks(lines_[i].value).toString();
}

std::optional<QString> IniFile::Value(QStringView section, QStringView key) const {
  const qsizetype i = FindKey(section, key);
  if (i < 0) return std::nullopt;
  QStringView v = TrimBlanks(lines_[i].value);
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) {
    v = v.sliced(1, v.size() - 2);
  }
  return v.first(qMin(v.size(), kIniMaxValueLength)).toString();
}

QString IniFile::ReadString(QStringView section, QStringView key, const QString& fallback) const {
  return Value(section, key).value_or(fallback);
}

int IniFile::ReadInteger(QStringView section, QStringView key, int fallback) const {
  const std::optional<QString> v = Value(section, key);
  if (!v) return fallback;
  return ParseIniInteger(*v).value_or(fallback);
}

bool IniFile::ReadBool(QStringView section, QStringView key, bool fallback) const {
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::InsertLine(qsizetype at, QByteArray text) {
  // The line before the new one may be the file's last, without a line end.
  if (at > 0 && lines_[at - 1].end.isEmpty()) lines_[at - 1].end = kCrLf;
  lines_.insert(at, MakeLine(std::move(text), kCrLf));
}

bool IniFile::WriteString(QStringView section, QStringView key, const QString& value) {
  if (!UsableName(section) || section.contains(u']')) return false;
  if (!UsableName(key) || key.contains(u'=') || key.startsWith(u'[')) return false;

  QString safe = value;
  safe.replace(u'\r', u' ').replace(u'\n', u' ');

  if (const qsizetype i = FindKey(section, key); i >= 0) {
    // The key keeps its line and its spelling in the file.
    Line& line = lines_[i];
    const QByteArrayView name = TrimBlankBytes(QByteArrayView(line.text).first(line.text.indexOf('=')));
    QByteArray text = name.toByteArray();
    text += '=';
    text += Encode(safe);
    line = MakeLine(std::move(text), line.end);
    return true;
  }

  QByteArray keyLine = Encode(key);
  keyLine += '=';
  keyLine += Encode(safe);

  // A missing key goes after the last setting of the first section of that
  // name (right after its header when it has none), before any blank lines
  // or comments that close the section.
  qsizetype insertAt = -1;
  bool inSection = false;
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.kind == Kind::Section) {
      if (insertAt >= 0) break;
      inSection = SameName(line.name, section);
      if (inSection) insertAt = i + 1;
    } else if (inSection && line.kind == Kind::Key) {
      insertAt = i + 1;
    }
  }
  if (insertAt >= 0) {
    InsertLine(insertAt, std::move(keyLine));
    return true;
  }

  QByteArray header = "[";
  header += Encode(section);
  header += ']';
  InsertLine(lines_.size(), std::move(header));
  InsertLine(lines_.size(), std::move(keyLine));
  return true;
}

bool IniFile::WriteInteger(QStringView section, QStringView key, int value) {
  return WriteString(section, key, QString::number(value));
}

bool IniFile::WriteBool(QStringView section, QStringView key, bool value) {
  return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

}  // namespace kestrova::settings
