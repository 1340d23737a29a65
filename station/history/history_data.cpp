#include "station/history/history_data.h"

#include <algorithm>

namespace kestrova::station::history {
namespace {

// Wide enough for any archive; the day summaries of what is there come back.
const QDate kEarliest(1900, 1, 1);
const QDate kLatest(2200, 12, 31);

}  // namespace

HistoryGraphs LoadGraphs(archive::ArchiveReader& reader, const QString& station, HistoryPeriod kind,
                         const QDate& date) {
  HistoryGraphs g;
  g.kind = kind;
  g.span = SpanOf(kind, date);
  if (kind == HistoryPeriod::All) {
    auto days = reader.DailySummaries(station, kEarliest, kLatest);
    if (!days) {
      g.error = reader.Error().detail;
      return g;
    }
    if (!days->empty()) g.span = AllSpan(days->front().date, days->back().date);
    g.days = std::move(*days);
  } else {
    auto days = reader.DailySummaries(station, g.span.first, g.span.last);
    if (!days) {
      g.error = reader.Error().detail;
      return g;
    }
    g.days = std::move(*days);
  }
  for (const archive::DaySummary& d : g.days) g.rows += d.count;
  g.empty = g.rows == 0;
  if (g.empty) return g;

  const archive::TimeRange range = g.span.Range();
  auto buckets = reader.Buckets(station, range, g.span.stepSeconds);
  if (!buckets) {
    g.error = reader.Error().detail;
    return g;
  }
  g.buckets = std::move(*buckets);
  if (g.rows <= kRawPointsAtMost) {
    auto raw = reader.RowValues(station, range);
    if (!raw) {
      g.error = reader.Error().detail;
      return g;
    }
    g.raw = std::move(*raw);
  }
  return g;
}

HistoryStatistics LoadStatistics(archive::ArchiveReader& reader, const QString& station, const PeriodSpan& span) {
  HistoryStatistics s;
  s.statistics = reader.Statistics(station, span.Range());
  if (!s.statistics) s.error = reader.Error().detail;
  return s;
}

pictures::HistorySeries SeriesOf(const HistoryGraphs& g, HistoryQuantity quantity) {
  pictures::HistorySeries s;
  const archive::TimeRange range = g.span.Range();
  s.fromMs = double(range.from.toMSecsSinceEpoch());
  s.toMs = double(range.to.toMSecsSinceEpoch());
  const bool pressure = quantity == HistoryQuantity::Pressure;
  if (!g.raw.empty()) {
    s.rawTimes.reserve(g.raw.size());
    s.rawValues.reserve(g.raw.size());
    for (const archive::StoredRow& r : g.raw) {
      s.rawTimes.push_back(double(r.UtcMs()));
      s.rawValues.push_back(pressure ? r.pressure : r.temperature);
    }
    return s;
  }
  s.bands.reserve(g.buckets.size());
  for (const archive::Bucket& b : g.buckets) {
    const archive::Spread& v = pressure ? b.pressure : b.temperature;
    s.bands.push_back({double(b.start.toMSecsSinceEpoch()), double(b.end.toMSecsSinceEpoch()), v.min, v.mean, v.max});
  }
  return s;
}

}  // namespace kestrova::station::history
