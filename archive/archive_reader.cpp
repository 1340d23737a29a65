#include "archive/archive_reader.h"

#include <QTimeZone>
#include <algorithm>
#include <array>
#include <limits>

#include "archive/range_summaries.h"
#include "archive/summary.h"

namespace kestrova::archive {
namespace {

Spread SpreadOf(const ValueSummary& v, qint64 count) {
  Spread s;
  s.min = v.min.value;
  s.max = v.max.value;
  s.mean = count > 0 ? v.sum / double(count) : 0;
  s.minAt = TimeAt(v.min.atMs, v.min.atOffset);
  s.maxAt = TimeAt(v.max.atMs, v.max.atOffset);
  return s;
}

// The seconds a scan must cover for the instants [fromMs, toMs).
qint64 FirstSecond(qint64 fromMs) { return FloorDiv(fromMs, 1000); }
qint64 EndSecond(qint64 toMs) { return FloorDiv(toMs + 999, 1000); }

// Times in the zone a range was given in. The offset is looked up once per
// span between two of the zone's transitions, not for each time: a decade of
// buckets asks thousands.
class Zone {
 public:
  explicit Zone(const QDateTime& like) : offset_(like.timeSpec() == Qt::UTC ? 0 : like.offsetFromUtc()) {
    if (like.timeSpec() == Qt::LocalTime) zone_ = QTimeZone::systemTimeZone();
    if (like.timeSpec() == Qt::TimeZone) zone_ = like.timeZone();
  }
  int OffsetAt(qint64 utcMs) const {
    if (!zone_.isValid() || (utcMs >= spanFrom_ && utcMs < spanTo_)) return offset_;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC);
    offset_ = zone_.offsetFromUtc(at);
    const QTimeZone::OffsetData before = zone_.previousTransition(at.addMSecs(1));
    const QTimeZone::OffsetData after = zone_.nextTransition(at);
    spanFrom_ = before.atUtc.isValid() ? before.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    spanTo_ = after.atUtc.isValid() ? after.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    return offset_;
  }
  QDateTime At(qint64 utcMs) const { return TimeAt(utcMs, OffsetAt(utcMs)); }
  // The first instant of the local date: midnight, or where the clock
  // jumped over it.
  qint64 Midnight(const QDate& date) const {
    const qint64 naive = DayNumberOf(date) * 86400000;
    const int before = OffsetAt(naive - 14 * kHourMs), after = OffsetAt(naive + 14 * kHourMs);
    std::optional<qint64> first;
    for (int offset : {before, after}) {
      const qint64 utc = naive - qint64(offset) * 1000;
      if ((before == after || OffsetAt(utc) == offset) && (!first || utc < *first)) first = utc;
    }
    return first.value_or(naive - qint64(before) * 1000);
  }

 private:
  QTimeZone zone_;
  // The offset, and where the span in which the zone keeps it begins and ends.
  mutable int offset_;
  mutable qint64 spanFrom_ = 0;
  mutable qint64 spanTo_ = 0;
};

// Buckets filled in order: a summary or row of the same bucket as the last
// one merges into it; any other starts the next one.
class BucketList {
 public:
  void Reserve(size_t n) { summaries_.reserve(n); }
  void Add(qint64 index, const Summary& part) {
    if (summaries_.empty() || summaries_.back().key != index) {
      summaries_.push_back({});
      summaries_.back().key = index;
    }
    summaries_.back().Merge(part);
  }
  void Add(qint64 index, const StoredRow& row) {
    if (summaries_.empty() || summaries_.back().key != index) {
      summaries_.push_back({});
      summaries_.back().key = index;
    }
    summaries_.back().Add(row);
  }
  // `startOf` gives the UTC milliseconds where bucket i starts.
  template <typename StartOf>
  std::vector<Bucket> Finish(const StartOf& startOf, const Zone& zone, qint64 rangeEndMs) const {
    std::vector<Bucket> out;
    out.reserve(summaries_.size());
    for (const Summary& s : summaries_) {
      Bucket b;
      b.start = zone.At(startOf(s.key));
      b.end = zone.At(std::min(startOf(s.key + 1), rangeEndMs));
      b.count = s.count;
      b.pressure = SpreadOf(s.pressure, s.count);
      b.temperature = SpreadOf(s.temperature, s.count);
      out.push_back(std::move(b));
    }
    return out;
  }

 private:
  std::vector<Summary> summaries_;
};

// The statistics of one quantity from its summary and changes.
void Fill(ValueStatistics& out, const ValueSummary& summary, qint64 count, const QuantityChanges& changes) {
  out.spread = SpreadOf(summary, count);
  out.range = summary.max.value - summary.min.value;
  const auto change = [&](ChangeKind k) -> std::optional<Change> {
    const std::optional<ValueChange>& c = changes[k];
    if (!c) return std::nullopt;
    return Change{c->Amount(IsRise(k)), TimeAt(c->from.atMs, c->from.atOffset), TimeAt(c->to.atMs, c->to.atOffset)};
  };
  out.largestFall3h = change(ChangeKind::Fall3h);
  out.largestRise3h = change(ChangeKind::Rise3h);
  out.largestFall24h = change(ChangeKind::Fall24h);
  out.largestRise24h = change(ChangeKind::Rise24h);
}

PeriodStatistics StatisticsOf(const StretchTotal& total, const QuantityChanges& pressure,
                              const QuantityChanges& temperature) {
  PeriodStatistics out;
  out.count = total.summary.count;
  if (out.count == 0) return out;
  out.first = TimeAt(total.first.atMs, total.first.atOffset);
  out.last = TimeAt(total.last.atMs, total.last.atOffset);
  Fill(out.pressure, total.summary.pressure, out.count, pressure);
  Fill(out.temperature, total.summary.temperature, out.count, temperature);
  return out;
}

}  // namespace

TimeRange LocalDays(const QDate& first, const QDate& last) {
  return {QDateTime(first, QTime(0, 0)), QDateTime(last.addDays(1), QTime(0, 0))};
}

ArchiveReader::ArchiveReader(const StoreFactory& open) : store_(open(StoreRole::Reader)) {}

ArchiveReader::ArchiveReader(std::unique_ptr<ArchiveStore> store) : store_(std::move(store)) {}

void ArchiveReader::NoteFailure() { error_ = store_->Error(); }

std::optional<QStringList> ArchiveReader::Stations() {
  error_ = {};
  auto stations = store_->Stations();
  if (!stations) NoteFailure();
  return stations;
}

bool ArchiveReader::ForEachRow(const QString& station, const TimeRange& range, const ArchiveStore::RowVisitor& visit) {
  error_ = {};
  const qint64 fromMs = range.from.toMSecsSinceEpoch();
  const qint64 toMs = range.to.toMSecsSinceEpoch();
  if (!range.from.isValid() || !range.to.isValid() || toMs <= fromMs) return true;
  const bool ok = store_->ScanRows(station, FirstSecond(fromMs), EndSecond(toMs), [&](const StoredRow& row) {
    const qint64 ms = row.UtcMs();
    if (ms >= fromMs && ms < toMs) visit(row);
  });
  if (!ok) NoteFailure();
  return ok;
}

size_t ArchiveReader::RowsAtMost(const QString& station, const TimeRange& range) {
  // The hours that overlap the range (a local hour starts at most 14 hours
  // either side of its UTC hour): their summaries count the rows.
  const qint64 from = FloorDiv(range.from.toMSecsSinceEpoch(), 1000) - 15 * 3600;
  const qint64 to = FloorDiv(range.to.toMSecsSinceEpoch(), 1000) + 15 * 3600;
  const auto hours = store_->HourSummaries(station, from, to);
  qint64 count = 0;
  if (hours) {
    for (const Summary& s : *hours) count += s.count;
  }
  return static_cast<size_t>(std::min<qint64>(count, 1 << 26));
}

std::optional<std::vector<measurement::Measurement>> ArchiveReader::Rows(const QString& station,
                                                                         const TimeRange& range) {
  std::vector<measurement::Measurement> rows;
  rows.reserve(RowsAtMost(station, range));
  if (!ForEachRow(station, range, [&](const StoredRow& row) { rows.push_back(ToMeasurement(row)); }))
    return std::nullopt;
  return rows;
}

std::optional<std::vector<StoredRow>> ArchiveReader::RowValues(const QString& station, const TimeRange& range) {
  std::vector<StoredRow> rows;
  rows.reserve(RowsAtMost(station, range));
  if (!ForEachRow(station, range, [&](const StoredRow& row) { rows.push_back(row); })) return std::nullopt;
  return rows;
}

std::optional<std::vector<Bucket>> ArchiveReader::Buckets(const QString& station, const TimeRange& range,
                                                          qint64 stepSeconds) {
  error_ = {};
  if (stepSeconds <= 0 || !range.from.isValid() || !range.to.isValid()) {
    error_ = {ArchiveProblem::Failed, QStringLiteral("no buckets of %1 seconds").arg(stepSeconds)};
    return std::nullopt;
  }
  const qint64 fromMs = range.from.toMSecsSinceEpoch();
  const qint64 toMs = range.to.toMSecsSinceEpoch();
  if (toMs <= fromMs) return std::vector<Bucket>{};
  const Zone zone(range.from);

  if (stepSeconds % 3600 == 0) {
    // Whole days or hours after the first bucket: from the summaries.
    std::vector<qint64> bounds{fromMs};
    if (stepSeconds % 86400 == 0) {
      const qint64 days = stepSeconds / 86400;
      const QDate firstDate = range.from.date();
      for (qint64 k = 1;; ++k) {
        const qint64 at = zone.Midnight(firstDate.addDays(k * days));
        if (at >= toMs) break;
        if (at > bounds.back()) bounds.push_back(at);
      }
    } else {
      const qint64 hourMs = LocalHourStart(FloorDiv(fromMs, 1000), zone.OffsetAt(fromMs)) * 1000;
      for (qint64 at = hourMs + stepSeconds * 1000; at < toMs; at += stepSeconds * 1000) bounds.push_back(at);
    }
    bounds.push_back(toMs);
    RangeSummaries summaries(*store_, station);
    const auto totals = summaries.Totals(bounds, false);
    if (!totals) {
      NoteFailure();
      return std::nullopt;
    }
    std::vector<Bucket> out;
    out.reserve(totals->size());
    for (size_t i = 0; i < totals->size(); ++i) {
      const Summary& s = (*totals)[i].summary;
      if (s.count == 0) continue;
      out.push_back({zone.At(bounds[i]), zone.At(bounds[i + 1]), s.count, SpreadOf(s.pressure, s.count),
                     SpreadOf(s.temperature, s.count)});
    }
    return out;
  }

  BucketList buckets;
  const auto startOf = [&](qint64 i) { return fromMs + i * stepSeconds * 1000; };
  const qint64 stepMs = stepSeconds * 1000;
  if (!ForEachRow(station, range,
                  [&](const StoredRow& row) { buckets.Add(FloorDiv(row.UtcMs() - fromMs, stepMs), row); }))
    return std::nullopt;
  return buckets.Finish(startOf, zone, toMs);
}

std::optional<PeriodStatistics> ArchiveReader::ScanStatistics(const QString& station, const TimeRange& range) {
  StretchTotal total;
  RowChanges windows;
  QuantityChanges pressure, temperature;
  const bool ok = ForEachRow(station, range, [&](const StoredRow& row) {
    const Extreme at{0, row.UtcMs(), row.utcOffset};
    if (total.summary.count == 0) total.first = at;
    total.last = at;
    total.summary.Add(row);
    windows.Add(row, true, pressure, temperature);
  });
  if (!ok) return std::nullopt;
  return StatisticsOf(total, pressure, temperature);
}

std::optional<PeriodStatistics> ArchiveReader::Statistics(const QString& station, const TimeRange& range) {
  error_ = {};
  const qint64 fromMs = range.from.toMSecsSinceEpoch();
  const qint64 toMs = range.to.toMSecsSinceEpoch();
  if (!range.from.isValid() || !range.to.isValid() || toMs <= fromMs) return PeriodStatistics{};
  RangeSummaries summaries(*store_, station);
  const auto totals = summaries.Totals({fromMs, toMs}, true);
  if (!totals) {
    NoteFailure();
    return std::nullopt;
  }
  if (!summaries.DaysUsable()) return ScanStatistics(station, range);
  const StretchTotal& total = totals->front();
  QuantityChanges pressure, temperature;
  if (total.summary.count == 0) return StatisticsOf(total, pressure, temperature);

  // A change ending in a day whose rows all come a window or more after the
  // start cannot start before it: that day's kept change counts. The others
  // come from the rows at the start and after the last whole day.
  const std::vector<StoredDay>& days = summaries.Days();
  const auto [begin, end] = summaries.DaysInside(fromMs, toMs);
  std::array<size_t, kChangeKinds> covered{};
  bool allCovered = true;
  for (ChangeKind k : kAllChangeKinds) {
    size_t c = begin;
    while (c < end && days[c].changes.first.atMs < fromMs + WindowMs(k)) ++c;
    covered[size_t(k)] = c;
    allCovered = allCovered && c < end;
  }
  const auto scan = [&](qint64 scanFrom, qint64 scanTo, auto&& take) {
    return ForEachRow(
        station, {QDateTime::fromMSecsSinceEpoch(scanFrom, Qt::UTC), QDateTime::fromMSecsSinceEpoch(scanTo, Qt::UTC)},
        take);
  };
  if (!allCovered) {
    // A short period: every change from its rows.
    RowChanges windows;
    if (!scan(fromMs, toMs, [&](const StoredRow& row) { windows.Add(row, true, pressure, temperature); }))
      return std::nullopt;
    return StatisticsOf(total, pressure, temperature);
  }
  std::array<qint64, kChangeKinds> headEnd{};
  qint64 headTo = fromMs;
  for (ChangeKind k : kAllChangeKinds) {
    headEnd[size_t(k)] = days[covered[size_t(k)]].changes.first.atMs;
    headTo = std::max(headTo, headEnd[size_t(k)]);
  }
  std::array<ChangeWindow, kChangeKinds> pressureWindows{
      ChangeWindow(ChangeKind::Fall3h), ChangeWindow(ChangeKind::Rise3h), ChangeWindow(ChangeKind::Fall24h),
      ChangeWindow(ChangeKind::Rise24h)};
  std::array<ChangeWindow, kChangeKinds> temperatureWindows = pressureWindows;
  const bool head = scan(fromMs, headTo, [&](const StoredRow& row) {
    const qint64 ms = row.UtcMs();
    for (ChangeKind k : kAllChangeKinds) {
      const size_t i = size_t(k);
      const auto p = pressureWindows[i].Add({row.pressure, ms, row.utcOffset});
      const auto t = temperatureWindows[i].Add({row.temperature, ms, row.utcOffset});
      if (ms >= headEnd[i]) continue;
      if (p) pressure.Offer(k, *p);
      if (t) temperature.Offer(k, *t);
    }
  });
  if (!head) return std::nullopt;
  for (ChangeKind k : kAllChangeKinds) {
    for (size_t d = covered[size_t(k)]; d < end; ++d) {
      if (const auto& p = days[d].changes.pressure[k]) pressure.Offer(k, *p);
      if (const auto& t = days[d].changes.temperature[k]) temperature.Offer(k, *t);
    }
  }
  const qint64 lastMs = days[end - 1].changes.last.atMs;
  if (summaries.AnyRowsIn(lastMs + 1, toMs)) {
    RowChanges windows;
    const bool tail = scan(std::max(fromMs, lastMs + 1 - kLongestWindowMs), toMs, [&](const StoredRow& row) {
      windows.Add(row, row.UtcMs() > lastMs, pressure, temperature);
    });
    if (!tail) return std::nullopt;
  }
  return StatisticsOf(total, pressure, temperature);
}

std::optional<std::vector<DaySummary>> ArchiveReader::DailySummaries(const QString& station, const QDate& first,
                                                                     const QDate& last) {
  error_ = {};
  const auto summaries = store_->DaySummaries(station, DayNumberOf(first), DayNumberOf(last));
  if (!summaries) {
    NoteFailure();
    return std::nullopt;
  }
  std::vector<DaySummary> out;
  out.reserve(summaries->size());
  for (const Summary& s : *summaries) {
    out.push_back({DateOfDayNumber(s.key), s.count, SpreadOf(s.pressure, s.count), SpreadOf(s.temperature, s.count)});
  }
  return out;
}

std::optional<std::vector<size_t>> ArchiveReader::MissingRows(
    const QString& station, const std::vector<measurement::Measurement>& measurements) {
  error_ = {};
  std::vector<std::pair<size_t, qint64>> wanted;  // index, second
  for (size_t i = 0; i < measurements.size(); ++i) {
    if (const auto row = ToStoredRow(measurements[i])) wanted.emplace_back(i, row->second);
  }
  std::vector<size_t> missing;
  if (wanted.empty()) return missing;
  const auto [low, high] = std::minmax_element(wanted.begin(), wanted.end(),
                                               [](const auto& a, const auto& b) { return a.second < b.second; });
  const auto seconds = store_->Seconds(station, low->second, high->second + 1);
  if (!seconds) {
    NoteFailure();
    return std::nullopt;
  }
  for (const auto& [index, second] : wanted) {
    if (!std::binary_search(seconds->begin(), seconds->end(), second)) missing.push_back(index);
  }
  return missing;
}

std::optional<qint64> ArchiveReader::RowsOfDay(const QString& station, const QDate& date) {
  error_ = {};
  const qint64 day = DayNumberOf(date);
  const auto summaries = store_->DaySummaries(station, day, day);
  if (!summaries) {
    NoteFailure();
    return std::nullopt;
  }
  return summaries->empty() ? 0 : summaries->front().count;
}

}  // namespace kestrova::archive
