#include "web/queries.h"

#include <QTimeZone>
#include <charconv>

namespace kestrova::web {
namespace {

bool Digits(std::string_view text, size_t at, size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// "YYYY-MM-DD" at the start of `text`.
std::optional<QDate> DateAt(std::string_view text) {
  int year = 0, month = 0, day = 0;
  if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) ||
      !Digits(text, 8, 2, day))
    return std::nullopt;
  const QDate date(year, month, day);
  if (!date.isValid() || year < 1) return std::nullopt;
  return date;
}

template <typename T>
Parsed<T> Fail(const char* code, std::string message) {
  return {std::nullopt, {code, std::move(message)}};
}

}  // namespace

Parsed<QDate> ParseDate(std::optional<std::string_view> text, const QDate& fallback) {
  if (!text) return {fallback, {}};
  const std::optional<QDate> date = text->size() == 10 ? DateAt(*text) : std::nullopt;
  if (!date) return Fail<QDate>("bad-date", "date must be a day written as YYYY-MM-DD");
  return {*date, {}};
}

std::optional<QDateTime> ParseTime(std::string_view text) {
  const std::optional<QDate> date = DateAt(text);
  if (!date) return std::nullopt;
  if (text.size() == 10) return date->startOfDay();
  if (text[10] != 'T' && text[10] != 't') return std::nullopt;
  int hour = 0, minute = 0, second = 0;
  if (!Digits(text, 11, 2, hour) || text.size() < 16 || text[13] != ':' || !Digits(text, 14, 2, minute))
    return std::nullopt;
  size_t at = 16;
  if (at < text.size() && text[at] == ':') {
    if (!Digits(text, at + 1, 2, second)) return std::nullopt;
    at += 3;
  }
  const QTime time(hour, minute, second);
  if (!time.isValid()) return std::nullopt;
  const std::string_view zone = text.substr(at);
  if (zone.empty()) return QDateTime(*date, time);
  if (zone == "Z" || zone == "z") return QDateTime(*date, time, QTimeZone::utc());
  if (zone[0] != '+' && zone[0] != '-' && zone[0] != ' ') return std::nullopt;
  int offsetHours = 0, offsetMinutes = 0;
  if (!Digits(zone, 1, 2, offsetHours)) return std::nullopt;
  const size_t minutesAt = zone.size() == 6 && zone[3] == ':' ? 4 : 3;
  if (zone.size() != minutesAt + 2 || !Digits(zone, minutesAt, 2, offsetMinutes)) return std::nullopt;
  if (offsetHours > 18 || offsetMinutes > 59) return std::nullopt;
  const int offset = (zone[0] == '-' ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
  return QDateTime(*date, time, QTimeZone(offset));
}

Parsed<TimeRange> ParseRange(std::optional<std::string_view> from, std::optional<std::string_view> to) {
  if (!from || !to) return Fail<TimeRange>("bad-range", "from and to are both needed");
  const std::optional<QDateTime> start = ParseTime(*from);
  if (!start) return Fail<TimeRange>("bad-time", "from must be a time in ISO 8601, such as 2024-05-01T00:00:00+02:00");
  const std::optional<QDateTime> end = ParseTime(*to);
  if (!end) return Fail<TimeRange>("bad-time", "to must be a time in ISO 8601, such as 2024-05-02T00:00:00+02:00");
  if (*end <= *start) return Fail<TimeRange>("bad-range", "to must come after from");
  return {TimeRange{*start, *end}, {}};
}

std::optional<qint64> ParseStep(std::string_view text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  qint64 unit = 1;
  switch (text.back()) {
    case 's': unit = 1; break;
    case 'm': unit = 60; break;
    case 'h': unit = 3600; break;
    case 'd': unit = 86400; break;
    default: unit = 0; break;
  }
  if (unit != 0)
    text.remove_suffix(1);
  else
    unit = 1;
  qint64 count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc() || end != text.data() + text.size() || count <= 0) return std::nullopt;
  if (count > kMaxStepSeconds / unit) return std::nullopt;
  return count * unit;
}

Parsed<SeriesRequest> ParseSeries(std::optional<std::string_view> from, std::optional<std::string_view> to,
                                  std::optional<std::string_view> step) {
  const Parsed<TimeRange> range = ParseRange(from, to);
  if (!range.value) return {std::nullopt, range.error};
  if (!step) return Fail<SeriesRequest>("bad-step", "step is needed: seconds, or a number with s, m, h or d");
  const std::optional<qint64> seconds = ParseStep(*step);
  if (!seconds)
    return Fail<SeriesRequest>("bad-step", "step must be a whole number of seconds (at least 1), or with s, m, h or d");
  const qint64 span = range.value->from.secsTo(range.value->to);
  const qint64 buckets = span / *seconds + (span % *seconds != 0 ? 1 : 0);
  if (buckets > kMaxSeriesBuckets)
    return Fail<SeriesRequest>("too-many-buckets", "the range holds more than " + std::to_string(kMaxSeriesBuckets) +
                                                       " steps; choose a longer step or a shorter range");
  return {SeriesRequest{range.value->from, range.value->to, *seconds}, {}};
}

}  // namespace kestrova::web
