// Texts of the list cells and of the day's name. Numbers and dates follow the
// locale handed in (the window passes QLocale::system()); only the decimal
// separator and the short date format are taken from it, digits and the minus
// sign stay ASCII.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

namespace kestrova::measurement {

// `value` in fixed-point notation, rounded to at most `significantDigits`
// significant digits (1..15) and at most `decimals` decimals, halves away from
// zero, and always written with exactly `decimals` decimals. The value is taken
// at 15 significant digits before rounding, so 1013.15 counts as the half it
// was meant to be. A result of zero has no minus sign; NaN and infinities give
// "NAN", "INF" and "-INF".
QString FormatFixedCell(double value, int significantDigits, int decimals, const QLocale& locale);

// Pressure cell: at most 5 significant digits, exactly 1 decimal (1013.3).
QString FormatPressureCell(double hPa, const QLocale& locale);

// Temperature cell: at most 4 significant digits, exactly 2 decimals (-3.50).
QString FormatTemperatureCell(double celsius, const QLocale& locale);

// Hour without leading zero, minute and second with two digits: 9.05.00.
QString TimeText(int hour, int minute, int second);
QString TimeText(const QTime& time);

// Date/Time cell: the locale's short date, two blanks, `timeText`.
QString FormatDateTimeCell(const QDate& date, const QString& timeText, const QLocale& locale);

// Day-month-year without leading zeros: 6-3-2013. Names the daily files.
QString MakeDayText(const QDate& date);

}  // namespace kestrova::measurement
