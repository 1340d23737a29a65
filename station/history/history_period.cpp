#include "station/history/history_period.h"

#include <QLocale>
#include <algorithm>

#include "language/language.h"

namespace kestrova::station::history {

using language::TextId;
using language::Tr;

PeriodSpan SpanOf(HistoryPeriod kind, const QDate& date) {
  switch (kind) {
    case HistoryPeriod::Day: return {date, date, 300};
    case HistoryPeriod::Week: {
      const QDate monday = date.addDays(1 - date.dayOfWeek());
      return {monday, monday.addDays(6), 3600};
    }
    case HistoryPeriod::Month: {
      const QDate first(date.year(), date.month(), 1);
      return {first, first.addMonths(1).addDays(-1), 3 * 3600};
    }
    case HistoryPeriod::Year: return {QDate(date.year(), 1, 1), QDate(date.year(), 12, 31), 86400};
    case HistoryPeriod::All: return AllSpan(date, date);
  }
  return {date, date, 300};
}

PeriodSpan AllSpan(const QDate& first, const QDate& last) {
  const qint64 days = first.daysTo(last) + 1;
  const qint64 perBucket = std::max<qint64>(1, (days + kMostBuckets - 1) / kMostBuckets);
  return {first, last, perBucket * 86400};
}

QDate Step(HistoryPeriod kind, const QDate& date, int direction) {
  switch (kind) {
    case HistoryPeriod::Day: return date.addDays(direction);
    case HistoryPeriod::Week: return date.addDays(7 * direction);
    case HistoryPeriod::Month: return date.addMonths(direction);
    case HistoryPeriod::Year: return date.addYears(direction);
    case HistoryPeriod::All: break;
  }
  return date;
}

QString PeriodText(HistoryPeriod kind, const PeriodSpan& span, bool empty) {
  // Month and day names in the station's language.
  const QLocale locale = language::LanguageLocale();
  const auto shortDate = [&](const QDate& d) { return locale.toString(d, QLocale::ShortFormat); };
  switch (kind) {
    case HistoryPeriod::Day: return locale.toString(span.first, QLocale::LongFormat);
    case HistoryPeriod::Week:
      return Tr(TextId::HistoryWindow_WeekPeriod)
          .arg(QString::number(span.first.weekNumber()), shortDate(span.first), shortDate(span.last));
    case HistoryPeriod::Month:
      return locale.standaloneMonthName(span.first.month()) + u' ' + QString::number(span.first.year());
    case HistoryPeriod::Year: return QString::number(span.first.year());
    case HistoryPeriod::All:
      return empty ? Tr(TextId::HistoryWindow_AllEmptyPeriod)
                   : Tr(TextId::HistoryWindow_AllPeriod).arg(shortDate(span.first), shortDate(span.last));
  }
  return {};
}

}  // namespace kestrova::station::history
