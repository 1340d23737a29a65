// The periods the History window shows: a day, an ISO week (Monday to
// Sunday), a calendar month, a calendar year, or everything the archive
// holds; each as whole local days (23 or 25 hours on a daylight-saving day),
// with the step of the graph's buckets, moved one period back or on, and
// named for the user.
#pragma once

#include <QDate>
#include <QString>

#include "archive/archive_reader.h"

namespace kestrova::station::history {

enum class HistoryPeriod { Day, Week, Month, Year, All };

struct PeriodSpan {
  QDate first, last;  // the local dates, both included
  qint64 stepSeconds = 0;

  archive::TimeRange Range() const { return archive::LocalDays(first, last); }
  friend bool operator==(const PeriodSpan&, const PeriodSpan&) = default;
};

// Buckets of a graph at most for "All" (a panel is some 560 pixels wide).
inline constexpr qint64 kMostBuckets = 500;

// The period of `kind` that holds `date`; for All, that day alone (AllSpan
// gives the real one, once the archive's first and last day are known).
PeriodSpan SpanOf(HistoryPeriod kind, const QDate& date);
// Everything from `first` to `last`, in buckets of whole days.
PeriodSpan AllSpan(const QDate& first, const QDate& last);
// `date` moved `direction` (-1 or +1) periods; the same date for All.
QDate Step(HistoryPeriod kind, const QDate& date, int direction);
// "Sunday 27 October 2024", "Week 43: 21-10-2024 to 27-10-2024", "October
// 2024", "2024", "All measurements: ..." in the current language, dates in
// the system's format.
QString PeriodText(HistoryPeriod kind, const PeriodSpan& span, bool empty = false);

}  // namespace kestrova::station::history
