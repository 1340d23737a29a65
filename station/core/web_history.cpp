#include "station/core/web_history.h"

#include <QDateTime>

#include "archive/stored_row.h"
#include "measurement/trend.h"

namespace kestrova::station {
namespace {

constexpr qint64 kRecountMs = 3600 * 1000;

template <typename T>
web::HistoryAnswer<T> Failed(const archive::ArchiveReader& reader) {
  const archive::StoreError& e = reader.Error();
  web::HistoryAnswer<T> answer;
  answer.status = web::HistoryStatus::Failed;
  answer.detail = archive::ProblemName(e.problem) + (e.detail.isEmpty() ? QString() : ": " + e.detail);
  return answer;
}

template <typename T>
web::HistoryAnswer<T> Ok(T value) {
  return {web::HistoryStatus::Ok, std::move(value), {}};
}

web::MinMeanMax MinMeanMaxOf(const archive::Spread& s) { return {s.min, s.mean, s.max}; }

}  // namespace

class ArchiveHistory::Lease {
 public:
  explicit Lease(const ArchiveHistory& history) : history_(history), reader_(history.Borrow()) {}
  ~Lease() { history_.GiveBack(std::move(reader_)); }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  archive::ArchiveReader& operator*() const { return *reader_; }
  archive::ArchiveReader* operator->() const { return reader_.get(); }

 private:
  const ArchiveHistory& history_;
  std::unique_ptr<archive::ArchiveReader> reader_;
};

ArchiveHistory::ArchiveHistory(archive::StoreFactory open, QString station)
    : open_(std::move(open)), station_(std::move(station)) {}

ArchiveHistory::~ArchiveHistory() = default;

std::unique_ptr<archive::ArchiveReader> ArchiveHistory::Borrow() const {
  {
    std::lock_guard lock(poolMutex_);
    if (!idle_.empty()) {
      auto reader = std::move(idle_.back());
      idle_.pop_back();
      return reader;
    }
  }
  // Opened outside the lock: a database server that is slow to answer holds
  // up only this question.
  return std::make_unique<archive::ArchiveReader>(open_);
}

void ArchiveHistory::GiveBack(std::unique_ptr<archive::ArchiveReader> reader) const {
  std::lock_guard lock(poolMutex_);
  idle_.push_back(std::move(reader));
}

web::HistoryAnswer<std::vector<web::Bucket>> ArchiveHistory::Series(const QDateTime& from, const QDateTime& to,
                                                                    qint64 stepSeconds) const {
  Lease reader(*this);
  const auto buckets = reader->Buckets(station_, {from, to}, stepSeconds);
  if (!buckets) return Failed<std::vector<web::Bucket>>(*reader);
  std::vector<web::Bucket> out;
  out.reserve(buckets->size());
  for (const archive::Bucket& b : *buckets)
    out.push_back({b.start, int(b.count), MinMeanMaxOf(b.pressure), MinMeanMaxOf(b.temperature)});
  return Ok(std::move(out));
}

web::HistoryAnswer<web::RangeStats> ArchiveHistory::Stats(const QDateTime& from, const QDateTime& to) const {
  Lease reader(*this);
  const auto statistics = reader->Statistics(station_, {from, to});
  if (!statistics) return Failed<web::RangeStats>(*reader);
  web::RangeStats s;
  if (statistics->count == 0) return Ok(s);
  s.count = int(statistics->count);
  s.first = statistics->first;
  s.last = statistics->last;
  const auto extreme = [](double value, const QDateTime& at) { return web::Extreme{value, at}; };
  const archive::Spread& p = statistics->pressure.spread;
  const archive::Spread& t = statistics->temperature.spread;
  s.pressureMin = extreme(p.min, p.minAt);
  s.pressureMax = extreme(p.max, p.maxAt);
  s.pressureMean = p.mean;
  s.temperatureMin = extreme(t.min, t.minAt);
  s.temperatureMax = extreme(t.max, t.maxAt);
  s.temperatureMean = t.mean;
  return Ok(s);
}

web::HistoryAnswer<std::vector<measurement::Measurement>> ArchiveHistory::Day(const QDate& date) const {
  Lease reader(*this);
  auto rows = reader->Rows(station_, archive::LocalDays(date, date));
  if (!rows) return Failed<std::vector<measurement::Measurement>>(*reader);
  for (size_t i = 1; i < rows->size(); ++i) {
    measurement::Measurement& m = (*rows)[i];
    const measurement::Measurement& before = (*rows)[i - 1];
    m.pressureTrend = measurement::TrendBetween(before.pressure, m.pressure);
    m.temperatureTrend = measurement::TrendBetween(before.temperature, m.temperature);
  }
  return Ok(std::move(*rows));
}

std::optional<qint64> ArchiveHistory::RowCount(const QDate& today) const {
  std::lock_guard counting(countMutex_);
  Lease reader(*this);
  const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
  if (countedBefore_ != today || nowMs - countedAtMs_ >= kRecountMs) {
    // Every day before today (the earliest a QDate's day number allows
    // comfortably: long before any station measured).
    const auto days = reader->DailySummaries(station_, QDate(1900, 1, 1), today.addDays(-1));
    if (!days) return std::nullopt;
    qint64 rows = 0;
    for (const archive::DaySummary& d : *days) rows += d.count;
    rowsBefore_ = rows;
    countedBefore_ = today;
    countedAtMs_ = nowMs;
  }
  // Today and whatever an import may have put after it.
  const auto later = reader->DailySummaries(station_, today, today.addYears(100));
  if (!later) return std::nullopt;
  qint64 rows = rowsBefore_;
  for (const archive::DaySummary& d : *later) rows += d.count;
  return rows;
}

}  // namespace kestrova::station
