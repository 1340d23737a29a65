#include "archive/csv_export.h"

#include <charconv>
#include <string_view>

namespace kestrova::archive {
namespace {

constexpr qsizetype kFlushAt = 1 << 16;

// Hectopascals and degrees with two decimals, as the web documents write
// them: the sensor resolves less than that, and the digits of a binary
// fraction ("996.4816666666665") say nothing. A negative zero is written "0.00".
void AppendNumber(QByteArray& out, double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  if (result.ec != std::errc()) return;
  std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string_view::npos) text.remove_prefix(1);
  out.append(text.data(), qsizetype(text.size()));
}

void AppendDigits(QByteArray& out, qint64 value, int width) {
  char buffer[24];
  int n = 0;
  do {
    buffer[n++] = char('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int i = n; i < width; ++i) out.append('0');
  while (n > 0) out.append(buffer[--n]);
}

void AppendTime(QByteArray& out, const QDateTime& time) {
  out += IsoTime(time.toMSecsSinceEpoch(), time.offsetFromUtc());
}

// Buffers the text and hands it to the device in large pieces.
class CsvOut {
 public:
  explicit CsvOut(QIODevice& device) : device_(device) {}
  QByteArray& Line() { return buffer_; }
  bool EndLine() {
    buffer_.append('\n');
    return buffer_.size() < kFlushAt || Flush();
  }
  bool Flush() {
    const bool ok = device_.write(buffer_) == buffer_.size();
    buffer_.clear();
    failed_ = failed_ || !ok;
    return ok;
  }
  bool Failed() const { return failed_; }
  QString ErrorString() const { return device_.errorString(); }

 private:
  QIODevice& device_;
  QByteArray buffer_;
  bool failed_ = false;
};

void AppendSpread(QByteArray& line, const Spread& spread) {
  for (double v : {spread.min, spread.mean, spread.max}) {
    line.append(',');
    AppendNumber(line, v);
  }
}

}  // namespace

QByteArray RawCsvHeader() {
  return QByteArrayLiteral(
      "time (ISO 8601 with UTC offset),pressure (hPa),temperature (\xC2\xB0"
      "C),averaged readings (count)");
}

QByteArray BucketCsvHeader() {
  return QByteArrayLiteral(
      "start (ISO 8601 with UTC offset),end (ISO 8601 with UTC offset),rows (count),"
      "pressure min (hPa),pressure mean (hPa),pressure max (hPa),"
      "temperature min (\xC2\xB0"
      "C),temperature mean (\xC2\xB0"
      "C),temperature max (\xC2\xB0"
      "C)");
}

QByteArray IsoTime(qint64 utcMs, int utcOffset) {
  const qint64 localMs = utcMs + qint64(utcOffset) * 1000;
  const qint64 day = FloorDiv(localMs, 86400000);
  const qint64 msOfDay = localMs - day * 86400000;
  const QDate date = DateOfDayNumber(day);
  QByteArray out;
  out.reserve(29);
  if (date.year() < 0) out.append('-');
  AppendDigits(out, std::abs(date.year()), 4);
  out.append('-');
  AppendDigits(out, date.month(), 2);
  out.append('-');
  AppendDigits(out, date.day(), 2);
  out.append('T');
  AppendDigits(out, msOfDay / 3600000, 2);
  out.append(':');
  AppendDigits(out, msOfDay / 60000 % 60, 2);
  out.append(':');
  AppendDigits(out, msOfDay / 1000 % 60, 2);
  out.append('.');
  AppendDigits(out, msOfDay % 1000, 3);
  if (utcOffset == 0) {
    out.append('Z');
  } else {
    const int magnitude = std::abs(utcOffset);
    out.append(utcOffset < 0 ? '-' : '+');
    AppendDigits(out, magnitude / 3600, 2);
    out.append(':');
    AppendDigits(out, magnitude / 60 % 60, 2);
  }
  return out;
}

bool ExportCsv(ArchiveReader& reader, const QString& station, const TimeRange& range, qint64 stepSeconds,
               QIODevice& out, QString* error) {
  CsvOut csv(out);
  bool readOk = true;
  if (stepSeconds == 0) {
    csv.Line() += RawCsvHeader();
    csv.EndLine();
    readOk = reader.ForEachRow(station, range, [&](const StoredRow& row) {
      if (csv.Failed()) return;
      QByteArray& line = csv.Line();
      line += IsoTime(row.UtcMs(), row.utcOffset);
      line.append(',');
      AppendNumber(line, row.pressure);
      line.append(',');
      AppendNumber(line, row.temperature);
      line.append(',');
      line += QByteArray::number(row.averagingCount);
      csv.EndLine();
    });
  } else {
    const auto buckets = reader.Buckets(station, range, stepSeconds);
    readOk = buckets.has_value();
    if (readOk) {
      csv.Line() += BucketCsvHeader();
      csv.EndLine();
      for (const Bucket& b : *buckets) {
        QByteArray& line = csv.Line();
        AppendTime(line, b.start);
        line.append(',');
        AppendTime(line, b.end);
        line.append(',');
        line += QByteArray::number(b.count);
        AppendSpread(line, b.pressure);
        AppendSpread(line, b.temperature);
        if (!csv.EndLine()) break;
      }
    }
  }
  if (!csv.Failed()) csv.Flush();
  if (!readOk) {
    if (error) *error = QStringLiteral("the archive cannot be read: ") + reader.Error().detail;
    return false;
  }
  if (csv.Failed()) {
    if (error) *error = QStringLiteral("cannot write: ") + csv.ErrorString();
    return false;
  }
  return true;
}

}  // namespace kestrova::archive
