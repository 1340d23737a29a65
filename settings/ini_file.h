// A small INI file with the rules of the Windows private-profile functions, as
// the settings file needs them. The file is read into memory once (Load), read
// and changed there, and written back whole (Save); the bytes that come out
// are the bytes the per-key private-profile calls would have left:
//
//  - lines end in CR LF; text is Windows-1252, where a character the code
//    page lacks is written as "?" (a file that starts with a UTF-8 byte order
//    mark is read and written in UTF-8, mark included);
//  - "[name]" starts a section, "key=value" is a setting; section and key
//    names match without regard to letter case;
//  - a value read loses the blanks (space, tab) at both ends, then one pair of
//    matching quotation marks (" or ') around the whole value, and is cut to
//    2047 characters;
//  - the first of two equal keys wins, for reading and for writing, also when
//    the section appears more than once;
//  - writing a key that exists rewrites its line in place; a missing key goes
//    after the last setting of its section; a missing section goes to the end
//    of the file. Every other line (unknown sections and keys, comments, blank
//    lines, its own line end) stays byte for byte.
//
// Save writes a temporary file in the same folder and renames it over the
// old one, so a failed save leaves the previous file whole. The file gets
// mode 0600 at every save: it holds the scrambled passwords.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace kestrova::settings {

// The most characters that reading a value returns.
inline constexpr qsizetype kIniMaxValueLength = 2047;

// An integer as the settings file writes and reads it: optional "+" or "-",
// then decimal digits, or hexadecimal digits after "$", "0x" or "0X". The
// decimal number must fit a 32-bit signed integer; hexadecimal gives a 32-bit
// pattern (at most 8 significant digits; "$FFFFFFFF" is -1). Anything else,
// including an empty text or blanks, gives nullopt. `text` is the value as
// read (already trimmed and unquoted).
std::optional<int> ParseIniInteger(QStringView text);

class IniFile {
 public:
  enum class Encoding { Cp1252, Utf8WithBom };

  explicit IniFile(QString path = {});

  const QString& Path() const { return path_; }

  // Reads the file into memory. A missing file reads as an empty one and is
  // not created; that is not a failure. Returns false (and leaves the content
  // empty) when the file exists but cannot be read; Save then refuses to
  // replace it, so a file we could not read is never overwritten.
  bool Load();

  // Replaces the content with `bytes` as if they were the file (no file access).
  void SetContent(QByteArrayView bytes);

  // The bytes that Save would write.
  QByteArray Content() const;

  Encoding FileEncoding() const { return encoding_; }

  // Writes Content() to Path() through a temporary file and a rename, mode
  // 0600. On failure returns false, sets ErrorString() and leaves the file on
  // disk as it was. Fails too when the existing file is read-only or could
  // not be read by Load.
  bool Save();

  // Why the last Load or Save failed, for the user; empty after success.
  const QString& ErrorString() const { return error_; }

  // The value as read: trimmed, without one pair of matching quotes, at most
  // kIniMaxValueLength characters; nullopt when the key is missing.
  std::optional<QString> Value(QStringView section, QStringView key) const;
  // Whether the file has a section of that name (names compare as the keys do).
  bool HasSection(QStringView section) const;

  // The value trimmed only: no quotes removed, no length limit.
  std::optional<QString> RawValue(QStringView section, QStringView key) const;

  QString ReadString(QStringView section, QStringView key, const QString& fallback) const;
  // ParseIniInteger of Value, or `fallback` when missing or not a number.
  int ReadInteger(QStringView section, QStringView key, int fallback) const;
  // ReadInteger with fallback 1 or 0; any number other than 0 is true.
  bool ReadBool(QStringView section, QStringView key, bool fallback) const;

  // Writes `value` unchanged, except that a line break inside it (CR or LF)
  // becomes a blank, so a value can never start a line of its own. Returns
  // false, changing nothing, when the section or key name cannot stand in the
  // file (empty, blanks at an end, a line break, "]" in a section, "=" in a
  // key, a key starting with "[").
  bool WriteString(QStringView section, QStringView key, const QString& value);
  bool WriteInteger(QStringView section, QStringView key, int value);
  // "1" for true, "0" for false.
  bool WriteBool(QStringView section, QStringView key, bool value);

 private:
  enum class Kind { Other, Section, Key };
  struct Line {
    QByteArray text;  // without its line end
    QByteArray end;   // "\r\n", "\n", "\r", or empty for a last line without one
    Kind kind = Kind::Other;
    QString name;   // section or key name, trimmed
    QString value;  // for a key: the text after the first "=", untrimmed
  };

  Line MakeLine(QByteArray text, QByteArray end) const;
  QString Decode(QByteArrayView bytes) const;
  QByteArray Encode(QStringView text) const;
  // Index of the key's line (first match in the file), or -1.
  qsizetype FindKey(QStringView section, QStringView key) const;
  void InsertLine(qsizetype at, QByteArray text);

  QString path_;
  QString error_;
  QList<Line> lines_;
  Encoding encoding_ = Encoding::Cp1252;
  bool unreadable_ = false;
};

}  // namespace kestrova::settings
