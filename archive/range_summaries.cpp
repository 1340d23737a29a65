#include "archive/range_summaries.h"

#include <algorithm>
#include <limits>

namespace kestrova::archive {
namespace {

// A local day can start up to 14 hours either side of its UTC day.
constexpr qint64 kDayMarginSeconds = 15 * 3600;
// Parts of stretches nearer each other than this read their hours in one
// query.
constexpr qint64 kJoinMs = 2 * 86400 * 1000;

qint64 EndSecond(qint64 toMs) { return FloorDiv(toMs + 999, 1000); }

// Part of a stretch left to hours and rows.
struct Part {
  size_t stretch;
  qint64 fromMs, toMs;
};

// A stretch's total being gathered: its first and last row may for now be
// known only as the hour they lie in.
struct Gathered {
  StretchTotal total;
  std::optional<qint64> firstHour, lastHour;  // the hour's key, when so

  Gathered() {
    total.first.atMs = std::numeric_limits<qint64>::max();
    total.last.atMs = std::numeric_limits<qint64>::min();
  }
  void Ends(const Extreme& first, const Extreme& last, std::optional<qint64> hour) {
    if (first.atMs < total.first.atMs) {
      total.first = first;
      firstHour = hour;
    }
    if (last.atMs > total.last.atMs) {
      total.last = last;
      lastHour = hour;
    }
  }
  void Take(const StoredRow& row) {
    const Extreme at{0, row.UtcMs(), row.utcOffset};
    Ends(at, at, std::nullopt);
    total.summary.Add(row);
  }
  void Take(const Summary& hour) {
    Ends({0, hour.key * 1000, hour.utcOffset}, {0, (hour.key + 3600) * 1000 - 1, hour.utcOffset}, hour.key);
    total.summary.Merge(hour);
  }
  void Take(const StoredDay& day) {
    Ends(day.changes.first, day.changes.last, std::nullopt);
    total.summary.Merge(day.summary);
  }
};

}  // namespace

std::pair<size_t, size_t> RangeSummaries::DaysInside(qint64 fromMs, qint64 toMs) const {
  const auto begin = std::lower_bound(days_.begin(), days_.end(), fromMs,
                                      [](const StoredDay& d, qint64 ms) { return d.changes.first.atMs < ms; });
  const auto end = std::lower_bound(begin, days_.end(), toMs,
                                    [](const StoredDay& d, qint64 ms) { return d.changes.last.atMs < ms; });
  return {size_t(begin - days_.begin()), size_t(end - days_.begin())};
}

bool RangeSummaries::AnyRowsIn(qint64 fromMs, qint64 toMs) const {
  const auto day = std::lower_bound(days_.begin(), days_.end(), fromMs,
                                    [](const StoredDay& d, qint64 ms) { return d.changes.last.atMs < ms; });
  return day != days_.end() && day->changes.first.atMs < toMs;
}

std::optional<std::vector<StretchTotal>> RangeSummaries::Totals(const std::vector<qint64>& bounds, bool exactEnds) {
  std::vector<StretchTotal> out;
  if (bounds.size() < 2) return out;
  const size_t n = bounds.size() - 1;
  std::vector<Gathered> gathered(n);
  const auto stretchOf = [&](qint64 ms) {
    return size_t(std::upper_bound(bounds.begin(), bounds.end(), ms) - bounds.begin()) - 1;
  };
  const auto scan = [&](qint64 fromMs, qint64 toMs, auto&& take) {
    return store_.ScanRows(station_, FloorDiv(fromMs, 1000), EndSecond(toMs), [&](const StoredRow& row) {
      const qint64 ms = row.UtcMs();
      if (ms >= fromMs && ms < toMs) take(row, ms);
    });
  };

  auto days = store_.StoredDays(station_, FloorDiv(FloorDiv(bounds.front(), 1000) - kDayMarginSeconds, 86400),
                                FloorDiv(EndSecond(bounds.back()) + kDayMarginSeconds, 86400));
  if (!days) return std::nullopt;
  days_ = std::move(*days);
  usable_ = std::all_of(days_.begin(), days_.end(), [](const StoredDay& d) { return d.changes.filled; });
  for (size_t i = 1; usable_ && i < days_.size(); ++i)
    usable_ = days_[i - 1].changes.last.atMs < days_[i].changes.first.atMs;

  std::vector<Part> parts;
  if (!usable_) {
    parts.push_back({0, bounds.front(), bounds.back()});
  } else {
    for (size_t i = 0; i < n; ++i) {
      const auto [begin, end] = DaysInside(bounds[i], bounds[i + 1]);
      if (begin >= end) {
        if (AnyRowsIn(bounds[i], bounds[i + 1])) parts.push_back({i, bounds[i], bounds[i + 1]});
        continue;
      }
      const qint64 firstMs = days_[begin].changes.first.atMs, lastMs = days_[end - 1].changes.last.atMs;
      if (AnyRowsIn(bounds[i], firstMs)) parts.push_back({i, bounds[i], firstMs});
      for (size_t d = begin; d < end; ++d) gathered[i].Take(days_[d]);
      if (AnyRowsIn(lastMs + 1, bounds[i + 1])) parts.push_back({i, lastMs + 1, bounds[i + 1]});
    }
  }

  // The parts from hours and rows, the hours of nearby parts read at once.
  std::vector<Part> rowParts;
  for (size_t first = 0; first < parts.size();) {
    size_t last = first + 1;
    while (last < parts.size() && parts[last].fromMs - parts[last - 1].toMs < kJoinMs) ++last;
    std::vector<Summary> hours;
    if (usable_) {
      auto read =
          store_.HourSummaries(station_, FloorDiv(parts[first].fromMs, 1000) - 3600, EndSecond(parts[last - 1].toMs));
      if (!read) return std::nullopt;
      hours = std::move(*read);
      // Hours whose rows overlap (odd offsets side by side): rows instead.
      for (size_t h = 1; h < hours.size(); ++h) {
        if (hours[h].key < hours[h - 1].key + 3600) {
          hours.clear();
          break;
        }
      }
    }
    const auto anyHourIn = [&](qint64 fromMs, qint64 toMs) {
      const auto h = std::lower_bound(hours.begin(), hours.end(), fromMs,
                                      [](const Summary& s, qint64 ms) { return (s.key + 3600) * 1000 <= ms; });
      return h != hours.end() && h->key * 1000 < toMs;
    };
    for (size_t p = first; p < last; ++p) {
      const Part& part = parts[p];
      if (hours.empty()) {
        rowParts.push_back(part);
        continue;
      }
      const auto begin = std::lower_bound(hours.begin(), hours.end(), part.fromMs,
                                          [](const Summary& s, qint64 ms) { return s.key * 1000 < ms; });
      auto end = begin;
      while (end != hours.end() && (end->key + 3600) * 1000 <= part.toMs) ++end;
      if (begin == end) {
        if (anyHourIn(part.fromMs, part.toMs)) rowParts.push_back(part);
        continue;
      }
      const qint64 hoursFrom = begin->key * 1000, hoursTo = ((end - 1)->key + 3600) * 1000;
      if (anyHourIn(part.fromMs, hoursFrom)) rowParts.push_back({part.stretch, part.fromMs, hoursFrom});
      for (auto h = begin; h != end; ++h) gathered[part.stretch].Take(*h);
      if (anyHourIn(hoursTo, part.toMs)) rowParts.push_back({part.stretch, hoursTo, part.toMs});
    }
    first = last;
  }
  for (const Part& part : rowParts) {
    const bool read =
        scan(part.fromMs, part.toMs, [&](const StoredRow& row, qint64 ms) { gathered[stretchOf(ms)].Take(row); });
    if (!read) return std::nullopt;
  }

  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    Gathered& g = gathered[i];
    if (g.total.summary.count == 0) {
      out.push_back({});
      continue;
    }
    // An end known only as its hour: that hour's first (last) row.
    if (exactEnds && (g.firstHour || g.lastHour)) {
      for (const auto& [hour, first] : {std::pair{g.firstHour, true}, std::pair{g.lastHour, false}}) {
        if (!hour) continue;
        std::optional<Extreme> found;
        const bool read = scan(std::max(bounds[i], *hour * 1000), std::min(bounds[i + 1], (*hour + 3600) * 1000),
                               [&](const StoredRow& row, qint64 ms) {
                                 if (!found || !first) found = Extreme{0, ms, row.utcOffset};
                               });
        if (!read) return std::nullopt;
        if (found) (first ? g.total.first : g.total.last) = *found;
      }
    }
    out.push_back(g.total);
  }
  return out;
}

}  // namespace kestrova::archive
