#include "web/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace kestrova::web::json {
namespace {

void AppendTwoDigits(std::string& out, int value) {
  out.push_back(static_cast<char>('0' + value / 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

void AppendDateDigits(std::string& out, int year, int month, int day) {
  char buffer[16];
  const int n = std::snprintf(buffer, sizeof buffer, "%04d-", year);
  out.append(buffer, static_cast<size_t>(n));
  AppendTwoDigits(out, month);
  out.push_back('-');
  AppendTwoDigits(out, day);
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(long long days, int& year, int& month, int& day) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long mp = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

long long DaysFromCivil(int year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long yearOfEra = year - era * 400;
  const long long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The offset of the system's local time at that moment.
int LocalOffset(long long seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm fields {};
  if (!localtime_r(&t, &fields)) return 0;
  return static_cast<int>(fields.tm_gmtoff);
}

// The moment of `time`, in seconds since 1970 UTC. Qt turns a local time
// into UTC through the C library's mktime, which reads the time zone again
// on every call (several microseconds each): too slow for a year of
// summaries. A local time's wall clock is at hand, and localtime_r finds
// its offset; only a wall-clock time the clocks skip or show twice is left
// to Qt.
long long EpochSeconds(const QDateTime& time) {
  if (time.timeSpec() != Qt::LocalTime) return time.toSecsSinceEpoch();
  const QDate date = time.date();
  const long long wall =
      DaysFromCivil(date.year(), date.month(), date.day()) * 86400 + time.time().msecsSinceStartOfDay() / 1000;
  int found = 0;
  long long moment = 0;
  // The offsets half a day before and after: a change of the clocks lies
  // between them, if any.
  for (const long long probe : {wall - 43200, wall + 43200}) {
    const int offset = LocalOffset(probe);
    const long long candidate = wall - offset;
    if (LocalOffset(candidate) != offset || (found > 0 && candidate == moment)) continue;
    ++found;
    moment = candidate;
  }
  return found == 1 ? moment : time.toSecsSinceEpoch();
}

}  // namespace

void AppendString(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (u < 0x20 || u == 0x7f) {
      out.append("\\u00");
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

void AppendString(std::string& out, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  AppendString(out, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

void AppendNumber(std::string& out, double value, int decimals) {
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) {
    out.append("null");
    return;
  }
  std::string_view text(buffer, static_cast<size_t>(end - buffer));
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string_view::npos) text.remove_prefix(1);
  out.append(text);
}

void AppendInteger(std::string& out, long long value) {
  char buffer[24];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, static_cast<size_t>(end - buffer));
}

void AppendTime(std::string& out, const QDateTime& time) {
  if (!time.isValid()) {
    out.append("null");
    return;
  }
  const long long moment = EpochSeconds(time);
  const int offset = LocalOffset(moment);
  const long long local = moment + offset;
  long long days = local / 86400;
  long long seconds = local % 86400;
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  int year = 0, month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  out.push_back('"');
  AppendDateDigits(out, year, month, day);
  out.push_back('T');
  AppendTwoDigits(out, static_cast<int>(seconds / 3600));
  out.push_back(':');
  AppendTwoDigits(out, static_cast<int>(seconds / 60 % 60));
  out.push_back(':');
  AppendTwoDigits(out, static_cast<int>(seconds % 60));
  const int minutes = (offset < 0 ? -offset : offset) / 60;
  out.push_back(offset < 0 ? '-' : '+');
  AppendTwoDigits(out, minutes / 60);
  out.push_back(':');
  AppendTwoDigits(out, minutes % 60);
  out.push_back('"');
}

std::string IsoTime(const QDateTime& time) {
  std::string out;
  AppendTime(out, time);
  if (out.size() >= 2 && out.front() == '"') out = out.substr(1, out.size() - 2);
  return out;
}

void AppendDate(std::string& out, const QDate& date) {
  if (!date.isValid()) {
    out.append("null");
    return;
  }
  out.push_back('"');
  AppendDateDigits(out, date.year(), date.month(), date.day());
  out.push_back('"');
}

}  // namespace kestrova::web::json
