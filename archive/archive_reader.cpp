#include "archive/archive_reader.h"

#include <QTimeZone>
#include <algorithm>
#include <deque>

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

// `date` at midnight in the time zone `like` is in.
QDateTime MidnightLike(const QDateTime& like, const QDate& date) {
  switch (like.timeSpec()) {
    case Qt::TimeZone: return QDateTime(date, QTime(0, 0), like.timeZone());
    case Qt::OffsetFromUTC: return QDateTime(date, QTime(0, 0), Qt::OffsetFromUTC, like.offsetFromUtc());
    default: return QDateTime(date, QTime(0, 0), like.timeSpec());
  }
}

// Buckets filled in order: a summary or row of the same bucket as the last
// one merges into it; any other starts the next one.
class BucketList {
 public:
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
  template <typename StartOf>
  std::vector<Bucket> Finish(const StartOf& startOf, const QDateTime& rangeEnd) const {
    std::vector<Bucket> out;
    out.reserve(summaries_.size());
    for (const Summary& s : summaries_) {
      Bucket b;
      b.start = startOf(s.key);
      b.end = std::min(startOf(s.key + 1), rangeEnd);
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

std::optional<std::vector<measurement::Measurement>> ArchiveReader::Rows(const QString& station,
                                                                         const TimeRange& range) {
  std::vector<measurement::Measurement> rows;
  if (!ForEachRow(station, range, [&](const StoredRow& row) { rows.push_back(ToMeasurement(row)); }))
    return std::nullopt;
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

  const bool wholeDays = range.from.time() == QTime(0, 0) && range.to.time() == QTime(0, 0);
  if (stepSeconds % 86400 == 0 && wholeDays) {
    const qint64 days = stepSeconds / 86400;
    const qint64 firstDay = DayNumberOf(range.from.date());
    const auto summaries = store_->DaySummaries(station, firstDay, DayNumberOf(range.to.date()) - 1);
    if (!summaries) {
      NoteFailure();
      return std::nullopt;
    }
    for (const Summary& s : *summaries) buckets.Add(FloorDiv(s.key - firstDay, days), s);
    const QDate firstDate = range.from.date();
    return buckets.Finish([&](qint64 i) { return MidnightLike(range.from, firstDate.addDays(i * days)); }, range.to);
  }

  const auto startOf = [&](qint64 i) { return range.from.addMSecs(i * stepSeconds * 1000); };
  if (stepSeconds % 3600 == 0 && OnLocalHour(range.from) && OnLocalHour(range.to)) {
    const qint64 fromSecond = fromMs / 1000;
    const auto summaries = store_->HourSummaries(station, fromSecond, toMs / 1000);
    if (!summaries) {
      NoteFailure();
      return std::nullopt;
    }
    for (const Summary& s : *summaries) buckets.Add(FloorDiv(s.key - fromSecond, stepSeconds), s);
    return buckets.Finish(startOf, range.to);
  }

  const qint64 stepMs = stepSeconds * 1000;
  if (!ForEachRow(station, range,
                  [&](const StoredRow& row) { buckets.Add(FloorDiv(row.UtcMs() - fromMs, stepMs), row); }))
    return std::nullopt;
  return buckets.Finish(startOf, range.to);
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
