#include "station/cycle/day_record.h"

namespace kestrova::station {

void DayRecord::Append(const Measurement& m) {
  times_.push_back(m.time);
  timesMsecs_.push_back(static_cast<double>(m.time.toMSecsSinceEpoch()));
  pressures_.push_back(m.pressure);
  temperatures_.push_back(m.temperature);
  pressureTrends_.push_back(m.pressureTrend);
  temperatureTrends_.push_back(m.temperatureTrend);
  averagingCounts_.push_back(m.averagingCount);
}

void DayRecord::Add(const Measurement& m) {
  Append(m);
  emit added(m);
}

void DayRecord::AddAll(std::span<const Measurement> measurements) {
  if (measurements.empty()) return;
  for (const Measurement& m : measurements) Append(m);
  emit added(measurements.back());
}

void DayRecord::Clear() {
  times_.clear();
  timesMsecs_.clear();
  pressures_.clear();
  temperatures_.clear();
  pressureTrends_.clear();
  temperatureTrends_.clear();
  averagingCounts_.clear();
  emit cleared();
}

Measurement DayRecord::At(int index) const {
  const auto i = static_cast<size_t>(index);
  return {times_[i], pressures_[i], temperatures_[i], pressureTrends_[i], temperatureTrends_[i], averagingCounts_[i]};
}

}  // namespace kestrova::station
