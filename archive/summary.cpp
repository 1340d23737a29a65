#include "archive/summary.h"

namespace kestrova::archive {
namespace {

void AddValue(ValueSummary& summary, bool first, double value, qint64 atMs, int atOffset) {
  const Extreme candidate{value, atMs, atOffset};
  if (first) {
    summary = {value, candidate, candidate};
    return;
  }
  summary.sum += value;
  if (LowerMinimum(candidate, summary.min)) summary.min = candidate;
  if (HigherMaximum(candidate, summary.max)) summary.max = candidate;
}

void MergeValue(ValueSummary& summary, const ValueSummary& other) {
  summary.sum += other.sum;
  if (LowerMinimum(other.min, summary.min)) summary.min = other.min;
  if (HigherMaximum(other.max, summary.max)) summary.max = other.max;
}

}  // namespace

bool LowerMinimum(const Extreme& candidate, const Extreme& current) {
  return candidate.value < current.value || (candidate.value == current.value && candidate.atMs < current.atMs);
}

bool HigherMaximum(const Extreme& candidate, const Extreme& current) {
  return candidate.value > current.value || (candidate.value == current.value && candidate.atMs < current.atMs);
}

void Summary::Add(const StoredRow& row) {
  const bool first = count == 0;
  if (first) utcOffset = row.utcOffset;
  AddValue(pressure, first, row.pressure, row.UtcMs(), row.utcOffset);
  AddValue(temperature, first, row.temperature, row.UtcMs(), row.utcOffset);
  ++count;
}

void Summary::Merge(const Summary& other) {
  if (other.count == 0) return;
  if (count == 0) {
    const qint64 keep = key;
    *this = other;
    key = keep;
    return;
  }
  MergeValue(pressure, other.pressure);
  MergeValue(temperature, other.temperature);
  count += other.count;
}

}  // namespace kestrova::archive
