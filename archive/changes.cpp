#include "archive/changes.h"

namespace kestrova::archive {

bool BetterChange(const ValueChange& candidate, const ValueChange& current, bool rise) {
  const double a = candidate.Amount(rise), b = current.Amount(rise);
  if (a != b) return a > b;
  if (candidate.to.atMs != current.to.atMs) return candidate.to.atMs < current.to.atMs;
  if (candidate.from.value != current.from.value)
    return rise ? candidate.from.value < current.from.value : candidate.from.value > current.from.value;
  return candidate.from.atMs > current.from.atMs;
}

void QuantityChanges::Offer(ChangeKind k, const ValueChange& candidate) {
  std::optional<ValueChange>& kept = (*this)[k];
  if (!kept || BetterChange(candidate, *kept, IsRise(k))) kept = candidate;
}

void QuantityChanges::Merge(const QuantityChanges& other) {
  for (ChangeKind k : kAllChangeKinds) {
    if (other[k]) Offer(k, *other[k]);
  }
}

std::optional<ValueChange> ChangeWindow::Add(const Extreme& point) {
  const bool rise = IsRise(kind_);
  const qint64 since = point.atMs - WindowMs(kind_);
  while (!window_.empty() && window_.front().atMs < since) window_.pop_front();
  std::optional<ValueChange> found;
  if (!window_.empty()) {
    const Extreme& first = window_.front();
    const double change = rise ? point.value - first.value : first.value - point.value;
    if (change > 0) found = ValueChange{first, point};
  }
  while (!window_.empty() && (rise ? window_.back().value >= point.value : window_.back().value <= point.value))
    window_.pop_back();
  window_.push_back(point);
  return found;
}

RowChanges::RowChanges()
    : pressure_{ChangeWindow(ChangeKind::Fall3h), ChangeWindow(ChangeKind::Rise3h), ChangeWindow(ChangeKind::Fall24h),
                ChangeWindow(ChangeKind::Rise24h)},
      temperature_{ChangeWindow(ChangeKind::Fall3h), ChangeWindow(ChangeKind::Rise3h),
                   ChangeWindow(ChangeKind::Fall24h), ChangeWindow(ChangeKind::Rise24h)} {}

void RowChanges::Add(const StoredRow& row, bool count, QuantityChanges& pressure, QuantityChanges& temperature) {
  const qint64 ms = row.UtcMs();
  lastMs_ = ms;
  const Extreme p{row.pressure, ms, row.utcOffset}, t{row.temperature, ms, row.utcOffset};
  for (ChangeKind k : kAllChangeKinds) {
    const size_t i = static_cast<size_t>(k);
    const auto fromP = pressure_[i].Add(p);
    const auto fromT = temperature_[i].Add(t);
    if (!count) continue;
    if (fromP) pressure.Offer(k, *fromP);
    if (fromT) temperature.Offer(k, *fromT);
  }
}

}  // namespace kestrova::archive
