// What the History window shows of a period, read from the archive on the
// queries' thread: the buckets of both graphs (from the hourly and daily
// summaries where the step allows), every measurement where the period holds
// few enough to draw them, the daily summaries, and, apart, the period's
// statistics (from the summaries too, rows only at the period's ends). The
// window paints the result.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/stored_row.h"
#include "station/history/history_period.h"
#include "station/pictures/history_painter.h"

namespace kestrova::station::history {

// A period with at most this many measurements shows each of them.
inline constexpr qint64 kRawPointsAtMost = 2000;

struct HistoryGraphs {
  HistoryPeriod kind = HistoryPeriod::Day;
  PeriodSpan span;
  bool empty = true;  // no measurement in the period (for All: none at all)
  qint64 rows = 0;
  std::vector<archive::Bucket> buckets;
  std::vector<archive::StoredRow> raw;  // every row, when rows <= kRawPointsAtMost
  std::vector<archive::DaySummary> days;
  QString error;  // the archive could not be read
};

// The graphs and days of the period of `kind` that holds `date` (for All:
// from the archive's first day to its last).
HistoryGraphs LoadGraphs(archive::ArchiveReader& reader, const QString& station, HistoryPeriod kind, const QDate& date);

struct HistoryStatistics {
  std::optional<archive::PeriodStatistics> statistics;
  QString error;
};
HistoryStatistics LoadStatistics(archive::ArchiveReader& reader, const QString& station, const PeriodSpan& span);

enum class HistoryQuantity { Pressure, Temperature };

// One graph of the loaded period, for the painter.
pictures::HistorySeries SeriesOf(const HistoryGraphs& graphs, HistoryQuantity quantity);

}  // namespace kestrova::station::history
