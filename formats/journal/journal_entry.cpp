#include "formats/journal/journal_entry.h"

#include <charconv>
#include <cmath>

namespace kestrova::formats {
namespace {

constexpr char kSeparator = '\t';
constexpr char kFilesWrittenWord[] = "files-written";

// FNV-1a: enough to tell a damaged line from an intact one.
quint32 Checksum(QByteArrayView text) {
  quint32 h = 2166136261u;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

// Shortest decimal text that reads back to exactly `value`; independent of
// the C locale, unlike printf.
void AppendDouble(QByteArray& out, double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr - buffer);
}

std::optional<double> ParseDouble(QByteArrayView text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

char TrendLetter(measurement::Trend t) {
  switch (t) {
    case measurement::Trend::Up: return 'U';
    case measurement::Trend::Down: return 'D';
    case measurement::Trend::Right: break;
  }
  return 'R';
}

// Digits at `at` as a number; -1 when any of them is not a digit.
int Digits(QByteArrayView text, qsizetype at, int count) {
  int value = 0;
  for (int i = 0; i < count; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A time as the journal writes it, "yyyy-MM-ddTHH:mm:ss.zzz" with "Z" or
// "+HH:mm" / "-HH:mm", with that offset. Parsed by hand, and kept at the
// offset it was written with: the general date parser and a conversion to
// the zone of the moment would take most of a day's reading.
std::optional<QDateTime> ParseEntryTime(QByteArrayView text) {
  constexpr qsizetype kFields = 23;  // up to the milliseconds
  if (text.size() != kFields + 1 && text.size() != kFields + 6) return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' || text[19] != '.')
    return std::nullopt;
  const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
  const int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
  const int msec = Digits(text, 20, 3);
  if (!QDate::isValid(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59 || msec < 0)
    return std::nullopt;
  int offsetSeconds = 0;
  if (text.size() == kFields + 1) {
    if (text[kFields] != 'Z') return std::nullopt;
  } else {
    const char sign = text[kFields];
    const int offsetHours = Digits(text, kFields + 1, 2), offsetMinutes = Digits(text, kFields + 4, 2);
    if ((sign != '+' && sign != '-') || text[kFields + 3] != ':' || offsetHours < 0 || offsetHours > 23 ||
        offsetMinutes < 0 || offsetMinutes > 59)
      return std::nullopt;
    offsetSeconds = (sign == '-' ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
  }
  constexpr qint64 kJulianDayOf1970 = 2440588;
  const qint64 days = QDate(year, month, day).toJulianDay() - kJulianDayOf1970;
  const qint64 secondOfDay = hour * 3600 + minute * 60 + second;
  const qint64 utc = (days * 86400 + secondOfDay - offsetSeconds) * 1000 + msec;
  return QDateTime::fromMSecsSinceEpoch(utc, Qt::OffsetFromUTC, offsetSeconds);
}

QByteArray TimeText(const QDateTime& time) {
  return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs).toLatin1();
}

// The line's text before its checksum: intact and without its "\n", or empty.
QByteArrayView ChecksummedText(QByteArrayView line) {
  if (line.endsWith('\n')) line.chop(1);
  const qsizetype lastTab = line.lastIndexOf(kSeparator);
  if (lastTab < 0 || line.size() - lastTab - 1 != 8) return {};
  bool ok = false;
  const quint32 sum = line.sliced(lastTab + 1).toUInt(&ok, 16);
  if (!ok || sum != Checksum(line.first(lastTab + 1))) return {};
  return line.first(lastTab + 1);
}

void AppendChecksum(QByteArray& line) {
  line += QByteArray::number(Checksum(line), 16).rightJustified(8, '0');
  line += '\n';
}

std::optional<measurement::Trend> TrendOf(char c) {
  switch (c) {
    case 'U': return measurement::Trend::Up;
    case 'D': return measurement::Trend::Down;
    case 'R': return measurement::Trend::Right;
    default: return std::nullopt;
  }
}

}  // namespace

QByteArray JournalHeaderLine() { return QByteArray(kJournalMagic) + ' ' + QByteArray::number(kJournalVersion) + '\n'; }

QByteArray EncodeEntry(const JournalEntry& entry) {
  QByteArray line;
  line.reserve(80);
  line += TimeText(entry.time);
  line += kSeparator;
  AppendDouble(line, entry.pressure);
  line += kSeparator;
  AppendDouble(line, entry.temperature);
  line += kSeparator;
  line += TrendLetter(entry.pressureTrend);
  line += TrendLetter(entry.temperatureTrend);
  line += kSeparator;
  AppendChecksum(line);
  return line;
}

QByteArray EncodeFilesWrittenMark(const QDateTime& time) {
  QByteArray line = kFilesWrittenWord;
  line += kSeparator;
  line += TimeText(time);
  line += kSeparator;
  AppendChecksum(line);
  return line;
}

std::optional<QDateTime> DecodeFilesWrittenMark(QByteArrayView line) {
  const QByteArrayView text = ChecksummedText(line);
  const QByteArrayView word(kFilesWrittenWord);
  if (!text.startsWith(word) || text.size() < word.size() + 2 || text[word.size()] != kSeparator) return std::nullopt;
  const QByteArrayView time = text.sliced(word.size() + 1).chopped(1);
  if (time.contains(kSeparator)) return std::nullopt;
  return ParseEntryTime(time);
}

std::optional<JournalEntry> DecodeEntry(QByteArrayView line) {
  if (line.endsWith('\n')) line.chop(1);
  if (ChecksummedText(line).isEmpty()) return std::nullopt;
  const qsizetype lastTab = line.lastIndexOf(kSeparator);

  // Exactly four fields before the checksum.
  QByteArrayView fields[4];
  qsizetype at = 0;
  for (int i = 0; i < 4; ++i) {
    const qsizetype end = line.indexOf(kSeparator, at);
    if (i < 3 ? end >= lastTab : end != lastTab) return std::nullopt;  // fewer or more fields
    fields[i] = line.sliced(at, end - at);
    at = end + 1;
  }
  if (fields[3].size() != 2) return std::nullopt;
  JournalEntry entry;
  if (auto time = ParseEntryTime(fields[0])) {
    entry.time = std::move(*time);
  } else {
    // Any other form of an ISO time a journal of this version may hold.
    entry.time = QDateTime::fromString(QString::fromLatin1(fields[0]), Qt::ISODateWithMs);
    if (!entry.time.isValid()) return std::nullopt;
  }
  const auto pressure = ParseDouble(fields[1]);
  const auto temperature = ParseDouble(fields[2]);
  const auto pressureTrend = TrendOf(fields[3][0]);
  const auto temperatureTrend = TrendOf(fields[3][1]);
  if (!pressure || !temperature || !pressureTrend || !temperatureTrend) return std::nullopt;
  entry.pressure = *pressure;
  entry.temperature = *temperature;
  entry.pressureTrend = *pressureTrend;
  entry.temperatureTrend = *temperatureTrend;
  return entry;
}

}  // namespace kestrova::formats
