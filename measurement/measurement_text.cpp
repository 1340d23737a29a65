#include "measurement/measurement_text.h"

#include "platform/format/number_format.h"

namespace kestrova::measurement {

QString FormatFixedCell(double value, int significantDigits, int decimals, const QLocale& locale) {
  return platform::FormatFixed(value, significantDigits, decimals, locale.decimalPoint());
}

QString FormatPressureCell(double hPa, const QLocale& locale) { return FormatFixedCell(hPa, 5, 1, locale); }

QString FormatTemperatureCell(double celsius, const QLocale& locale) { return FormatFixedCell(celsius, 4, 2, locale); }

QString TimeText(int hour, int minute, int second) {
  return QStringLiteral("%1.%2.%3").arg(hour).arg(minute, 2, 10, QLatin1Char('0')).arg(second, 2, 10, QLatin1Char('0'));
}

QString TimeText(const QTime& time) { return TimeText(time.hour(), time.minute(), time.second()); }

QString FormatDateTimeCell(const QDate& date, const QString& timeText, const QLocale& locale) {
  return locale.toString(date, QLocale::ShortFormat) + QStringLiteral("  ") + timeText;
}

QString MakeDayText(const QDate& date) {
  return QStringLiteral("%1-%2-%3").arg(date.day()).arg(date.month()).arg(date.year());
}

}  // namespace kestrova::measurement
