// Small pieces of JSON text, appended to a string: the documents of the web
// server are built from these (fast enough for a year of summaries per
// request, with the numbers at a fixed number of decimals).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <string>
#include <string_view>

namespace kestrova::web::json {

// A quoted JSON string; control characters, quotes and backslashes escaped.
void AppendString(std::string& out, std::string_view utf8);
inline void AppendString(std::string& out, const char* utf8) { AppendString(out, std::string_view(utf8)); }
void AppendString(std::string& out, const QString& text);

// `value` with exactly `decimals` decimals (no "-0.00"); null when it is not
// a finite number.
void AppendNumber(std::string& out, double value, int decimals);
void AppendInteger(std::string& out, long long value);

// The moment in the station's local time, in ISO 8601 with its UTC offset,
// to the second: "2024-03-31T03:00:00+02:00"; quoted; null when invalid.
// Whatever the QDateTime's own zone, every time comes out in the one zone
// of the station. A time in UTC or a local time is written fast; a time in
// another zone costs Qt's conversion.
void AppendTime(std::string& out, const QDateTime& time);
std::string IsoTime(const QDateTime& time);
// "2024-03-31", quoted.
void AppendDate(std::string& out, const QDate& date);

}  // namespace kestrova::web::json
