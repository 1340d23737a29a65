// The parameters of the JSON requests, checked before anything is asked of
// the station: a date, a range of times and a step. What cannot be used gives
// a QueryError with a short code and an English message for the 400 answer.
#pragma once

#include <QDate>
#include <QDateTime>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::web {

// At most this many buckets in one series.
inline constexpr qint64 kMaxSeriesBuckets = 10000;
// No step is longer than this (about ten years).
inline constexpr qint64 kMaxStepSeconds = 3660LL * 86400;

struct QueryError {
  std::string code;  // "bad-date", "bad-time", "bad-range", "bad-step", "too-many-buckets"
  std::string message;
};

template <typename T>
struct Parsed {
  std::optional<T> value;
  QueryError error;  // when value is empty
};

struct TimeRange {
  QDateTime from;
  QDateTime to;
};

struct SeriesRequest {
  QDateTime from;
  QDateTime to;
  qint64 stepSeconds = 0;
};

// "YYYY-MM-DD"; a missing parameter gives `fallback`.
Parsed<QDate> ParseDate(std::optional<std::string_view> text, const QDate& fallback);

// ISO 8601: "YYYY-MM-DD" (local midnight), "YYYY-MM-DDTHH:MM" or
// "YYYY-MM-DDTHH:MM:SS", each optionally followed by "Z" or an offset
// "+HH:MM" / "-HH:MM" ("+HHMM" too). Without an offset the time is the
// station's local time. A blank in place of the "+" of an offset is taken as
// one, since an unescaped "+" in a query reads as a blank.
std::optional<QDateTime> ParseTime(std::string_view text);

// Both times given, valid, and from before to.
Parsed<TimeRange> ParseRange(std::optional<std::string_view> from, std::optional<std::string_view> to);

// A step in seconds, or with a unit: "90", "15m", "1h", "1d" (s, m, h, d).
std::optional<qint64> ParseStep(std::string_view text);

// A range and a step, at most kMaxSeriesBuckets buckets.
Parsed<SeriesRequest> ParseSeries(std::optional<std::string_view> from, std::optional<std::string_view> to,
                                  std::optional<std::string_view> step);

}  // namespace kestrova::web
