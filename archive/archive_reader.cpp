#include "archive/archive_reader.h"

#include <QTimeZone>
#include <algorithm>
#include <deque>
#include <limits>

#include "archive/summary.h"

namespace kestrova::archive {
namespace {

constexpr qint64 kHourMs = 3600 * 1000;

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

// On a local hour at its own offset (the key of an hour summary).
bool OnLocalHour(const QDateTime& t) {
  const qint64 ms = t.toMSecsSinceEpoch();
  if (ms % 1000 != 0) return false;
  const qint64 second = ms / 1000;
  return LocalHourStart(second, t.offsetFromUtc()) == second;
}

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

// The largest rise (or fall) between two rows at most `windowMs` apart, in
// one pass: a deque holds the candidates for the pair's first row (the
// lowest values of the window for a rise, the highest for a fall).
class LargestChange {
 public:
  LargestChange(qint64 windowMs, bool rise) : windowMs_(windowMs), rise_(rise) {}

  void Add(qint64 ms, int offset, double value) {
    while (!window_.empty() && window_.front().ms < ms - windowMs_) window_.pop_front();
    if (!window_.empty()) {
      const Point& first = window_.front();
      const double change = rise_ ? value - first.value : first.value - value;
      if (change > 0 && (!best_ || change > best_->amount)) best_ = Found{change, first, {ms, offset, value}};
    }
    while (!window_.empty() && (rise_ ? window_.back().value >= value : window_.back().value <= value))
      window_.pop_back();
    window_.push_back({ms, offset, value});
  }

  std::optional<Change> Result() const {
    if (!best_) return std::nullopt;
    return Change{best_->amount, TimeAt(best_->from.ms, best_->from.offset), TimeAt(best_->to.ms, best_->to.offset)};
  }

 private:
  struct Point {
    qint64 ms;
    int offset;
    double value;
  };
  struct Found {
    double amount;
    Point from, to;
  };
  qint64 windowMs_;
  bool rise_;
  std::deque<Point> window_;
  std::optional<Found> best_;
};

// The four changes of one quantity.
struct Changes {
  LargestChange fall3h{3 * kHourMs, false}, rise3h{3 * kHourMs, true};
  LargestChange fall24h{24 * kHourMs, false}, rise24h{24 * kHourMs, true};

  void Add(qint64 ms, int offset, double value) {
    for (LargestChange* c : {&fall3h, &rise3h, &fall24h, &rise24h}) c->Add(ms, offset, value);
  }
  void Fill(ValueStatistics& out) const {
    out.largestFall3h = fall3h.Result();
    out.largestRise3h = rise3h.Result();
    out.largestFall24h = fall24h.Result();
    out.largestRise24h = rise24h.Result();
  }
};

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
  BucketList buckets;
  const Zone zone(range.from);

  const bool wholeDays = range.from.time() == QTime(0, 0) && range.to.time() == QTime(0, 0);
  if (stepSeconds % 86400 == 0 && wholeDays) {
    const qint64 days = stepSeconds / 86400;
    const qint64 firstDay = DayNumberOf(range.from.date());
    const auto summaries = store_->DaySummaries(station, firstDay, DayNumberOf(range.to.date()) - 1);
    if (!summaries) {
      NoteFailure();
      return std::nullopt;
    }
    buckets.Reserve(summaries->size());
    for (const Summary& s : *summaries) buckets.Add(FloorDiv(s.key - firstDay, days), s);
    const QDate firstDate = range.from.date();
    return buckets.Finish([&](qint64 i) { return zone.Midnight(firstDate.addDays(i * days)); }, zone, toMs);
  }

  const auto startOf = [&](qint64 i) { return fromMs + i * stepSeconds * 1000; };
  if (stepSeconds % 3600 == 0 && OnLocalHour(range.from) && OnLocalHour(range.to)) {
    const qint64 fromSecond = fromMs / 1000;
    const auto summaries = store_->HourSummaries(station, fromSecond, toMs / 1000);
    if (!summaries) {
      NoteFailure();
      return std::nullopt;
    }
    buckets.Reserve(summaries->size());
    for (const Summary& s : *summaries) buckets.Add(FloorDiv(s.key - fromSecond, stepSeconds), s);
    return buckets.Finish(startOf, zone, toMs);
  }

  const qint64 stepMs = stepSeconds * 1000;
  if (!ForEachRow(station, range,
                  [&](const StoredRow& row) { buckets.Add(FloorDiv(row.UtcMs() - fromMs, stepMs), row); }))
    return std::nullopt;
  return buckets.Finish(startOf, zone, toMs);
}

std::optional<PeriodStatistics> ArchiveReader::Statistics(const QString& station, const TimeRange& range) {
  Summary total;
  Changes pressure, temperature;
  const bool ok = ForEachRow(station, range, [&](const StoredRow& row) {
    total.Add(row);
    const qint64 ms = row.UtcMs();
    pressure.Add(ms, row.utcOffset, row.pressure);
    temperature.Add(ms, row.utcOffset, row.temperature);
  });
  if (!ok) return std::nullopt;
  PeriodStatistics out;
  out.count = total.count;
  if (total.count == 0) return out;
  for (auto [value, summary, changes] : {std::tuple{&out.pressure, &total.pressure, &pressure},
                                         std::tuple{&out.temperature, &total.temperature, &temperature}}) {
    value->spread = SpreadOf(*summary, total.count);
    value->range = summary->max.value - summary->min.value;
    changes->Fill(*value);
  }
  return out;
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
