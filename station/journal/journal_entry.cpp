#include "station/journal/journal_entry.h"

#include <charconv>
#include <cmath>

namespace kestrova::station::journal {
namespace {

constexpr char kSeparator = '\t';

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

char TrendLetter(EntryTrend t) {
  switch (t) {
    case EntryTrend::Up: return 'U';
    case EntryTrend::Down: return 'D';
    case EntryTrend::Right: break;
  }
  return 'R';
}

std::optional<EntryTrend> TrendOf(char c) {
  switch (c) {
    case 'U': return EntryTrend::Up;
    case 'D': return EntryTrend::Down;
    case 'R': return EntryTrend::Right;
    default: return std::nullopt;
  }
}

}  // namespace

QByteArray JournalHeaderLine() {
  return QByteArray(kJournalMagic) + ' ' + QByteArray::number(kJournalVersion) + '\n';
}

QByteArray EncodeEntry(const JournalEntry& entry) {
  QByteArray line;
  line.reserve(80);
  const QDateTime withOffset = entry.time.toOffsetFromUtc(entry.time.offsetFromUtc());
  line += withOffset.toString(Qt::ISODateWithMs).toLatin1();
  line += kSeparator;
  AppendDouble(line, entry.pressure);
  line += kSeparator;
  AppendDouble(line, entry.temperature);
  line += kSeparator;
  line += TrendLetter(entry.pressureTrend);
  line += TrendLetter(entry.temperatureTrend);
  line += kSeparator;
  line += QByteArray::number(Checksum(line), 16).rightJustified(8, '0');
  line += '\n';
  return line;
}

std::optional<JournalEntry> DecodeEntry(QByteArrayView line) {
  if (line.endsWith('\n')) line.chop(1);
  const qsizetype lastTab = line.lastIndexOf(kSeparator);
  if (lastTab < 0 || line.size() - lastTab - 1 != 8) return std::nullopt;
  bool ok = false;
  const quint32 sum = line.sliced(lastTab + 1).toUInt(&ok, 16);
  if (!ok || sum != Checksum(line.first(lastTab + 1))) return std::nullopt;

  const QList<QByteArray> fields = line.first(lastTab).toByteArray().split(kSeparator);
  if (fields.size() != 4 || fields[3].size() != 2) return std::nullopt;
  JournalEntry entry;
  const QDateTime time = QDateTime::fromString(QString::fromLatin1(fields[0]), Qt::ISODateWithMs);
  if (!time.isValid()) return std::nullopt;
  entry.time = time.toLocalTime();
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

}  // namespace kestrova::station::journal
