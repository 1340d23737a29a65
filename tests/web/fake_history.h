// A history that stands in for the archive in tests and benchmarks:
// measurements every `period` seconds from `start` to `end`, their values a
// function of the time, summarised on request the way an archive would. An
// empty range has no buckets; a step that does not divide the range makes a
// short last bucket. Its times are in UTC, as an archive that keeps seconds
// since 1970 gives them.
#pragma once

#include <QDateTime>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>

#include "web/history.h"

namespace kestrova::testing {

class FakeHistory : public web::History {
 public:
  using Value = std::function<double(qint64 secondsSinceEpoch)>;

  FakeHistory(QDateTime start, QDateTime end, qint64 periodSeconds, Value pressure, Value temperature)
      : start_(start.toSecsSinceEpoch()),
        end_(end.toSecsSinceEpoch()),
        period_(periodSeconds),
        pressure_(std::move(pressure)),
        temperature_(std::move(temperature)) {}

  // Smooth weather-like values: a few days' swing in pressure, the day and
  // the year in temperature.
  static std::shared_ptr<FakeHistory> Weather(QDateTime start, QDateTime end, qint64 periodSeconds) {
    return std::make_shared<FakeHistory>(
        start, end, periodSeconds,
        [](qint64 t) {
          return 1013.0 + 12.0 * std::sin(t / (5.0 * 86400) * 6.283) + 2.0 * std::sin(t / 86400.0 * 6.283);
        },
        [](qint64 t) {
          return 10.0 + 8.0 * std::sin(t / (365.25 * 86400) * 6.283) + 4.0 * std::sin(t / 86400.0 * 6.283);
        });
  }

  web::HistoryAnswer<std::vector<web::Bucket>> Series(const QDateTime& from, const QDateTime& to,
                                                      qint64 step) const override {
    Count();
    web::HistoryAnswer<std::vector<web::Bucket>> answer{web::HistoryStatus::Ok, {}, {}};
    const qint64 a = from.toSecsSinceEpoch();
    const qint64 b = to.toSecsSinceEpoch();
    for (qint64 s = a; s < b; s += step) {
      web::Bucket bucket;
      bucket.start = QDateTime::fromSecsSinceEpoch(s, Qt::UTC);
      Summarise(s, std::min(b, s + step), [&](int count, web::MinMeanMax p, web::MinMeanMax t) {
        bucket.count = count;
        bucket.pressure = p;
        bucket.temperature = t;
      });
      if (bucket.count > 0) answer.value.push_back(bucket);
    }
    return answer;
  }

  web::HistoryAnswer<web::RangeStats> Stats(const QDateTime& from, const QDateTime& to) const override {
    Count();
    web::HistoryAnswer<web::RangeStats> answer{web::HistoryStatus::Ok, {}, {}};
    web::RangeStats& s = answer.value;
    s.pressureMin.value = s.temperatureMin.value = std::numeric_limits<double>::max();
    s.pressureMax.value = s.temperatureMax.value = std::numeric_limits<double>::lowest();
    double pressureSum = 0, temperatureSum = 0;
    ForEach(from.toSecsSinceEpoch(), to.toSecsSinceEpoch(), [&](qint64 t, double p, double c) {
      const QDateTime time = QDateTime::fromSecsSinceEpoch(t, Qt::UTC);
      if (s.count++ == 0) s.first = time;
      s.last = time;
      if (p < s.pressureMin.value) s.pressureMin = {p, time};
      if (p > s.pressureMax.value) s.pressureMax = {p, time};
      if (c < s.temperatureMin.value) s.temperatureMin = {c, time};
      if (c > s.temperatureMax.value) s.temperatureMax = {c, time};
      pressureSum += p;
      temperatureSum += c;
    });
    if (s.count > 0) {
      s.pressureMean = pressureSum / s.count;
      s.temperatureMean = temperatureSum / s.count;
    } else {
      s = {};
    }
    return answer;
  }

  web::HistoryAnswer<std::vector<measurement::Measurement>> Day(const QDate& date) const override {
    Count();
    web::HistoryAnswer<std::vector<measurement::Measurement>> answer{web::HistoryStatus::Ok, {}, {}};
    ForEach(date.startOfDay().toSecsSinceEpoch(), date.addDays(1).startOfDay().toSecsSinceEpoch(),
            [&](qint64 t, double p, double c) {
              measurement::Measurement m;
              m.time = QDateTime::fromSecsSinceEpoch(t, Qt::UTC);
              m.pressure = p;
              m.temperature = c;
              answer.value.push_back(m);
            });
    return answer;
  }

  // How many questions it was asked.
  int Questions() const { return questions_; }

 private:
  void Count() const { ++questions_; }

  template <typename F>
  void ForEach(qint64 from, qint64 to, F&& f) const {
    const qint64 first = std::max(start_, from);
    qint64 k = (first - start_ + period_ - 1) / period_;
    for (qint64 t = start_ + k * period_; t < to && t <= end_; t += period_) f(t, pressure_(t), temperature_(t));
  }

  template <typename F>
  void Summarise(qint64 from, qint64 to, F&& done) const {
    int count = 0;
    web::MinMeanMax p{std::numeric_limits<double>::max(), 0, std::numeric_limits<double>::lowest()};
    web::MinMeanMax c = p;
    ForEach(from, to, [&](qint64, double pv, double cv) {
      ++count;
      p.min = std::min(p.min, pv);
      p.max = std::max(p.max, pv);
      p.mean += pv;
      c.min = std::min(c.min, cv);
      c.max = std::max(c.max, cv);
      c.mean += cv;
    });
    if (count > 0) {
      p.mean /= count;
      c.mean /= count;
    }
    done(count, p, c);
  }

  qint64 start_, end_, period_;
  Value pressure_, temperature_;
  mutable std::atomic<int> questions_{0};
};

}  // namespace kestrova::testing
