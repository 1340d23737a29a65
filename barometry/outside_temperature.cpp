#include "barometry/outside_temperature.h"

#include <algorithm>

#include "barometry/reduction.h"

namespace kestrova::barometry {
namespace {

constexpr TemperatureSource kSources[] = {TemperatureSource::Standard, TemperatureSource::Fixed,
                                          TemperatureSource::Outdoor, TemperatureSource::Sensor};

}  // namespace

QString TemperatureSourceKey(TemperatureSource source) {
  switch (source) {
    case TemperatureSource::Standard: return QStringLiteral("standard");
    case TemperatureSource::Fixed: return QStringLiteral("fixed");
    case TemperatureSource::Outdoor: return QStringLiteral("mqtt");
    case TemperatureSource::Sensor: return QStringLiteral("sensor");
  }
  return {};
}

std::optional<TemperatureSource> TemperatureSourceFromKey(QStringView key) {
  for (TemperatureSource source : kSources) {
    if (key == TemperatureSourceKey(source)) return source;
  }
  return std::nullopt;
}

void TemperatureWindow::Add(std::int64_t timeMs, double celsius) {
  if (!samples_.empty()) {
    Sample& last = samples_.back();
    if (timeMs < last.timeMs) return;
    if (timeMs - last.timeMs < kMergeMs) {
      last.sum += celsius;
      ++last.count;
      return;
    }
  }
  samples_.push_back({timeMs, celsius, 1});
  // Keep one sample from before the span: it still holds at the span's start.
  while (samples_.size() >= 2 && samples_[1].timeMs <= timeMs - kSpanMs) samples_.pop_front();
}

std::optional<double> TemperatureWindow::Mean(std::int64_t nowMs) const {
  const std::int64_t start = nowMs - kSpanMs;
  if (samples_.empty() || samples_.back().timeMs < start) return std::nullopt;
  double weighted = 0;
  std::int64_t total = 0;
  for (std::size_t i = 0; i < samples_.size(); ++i) {
    const std::int64_t from = std::max(samples_[i].timeMs, start);
    const std::int64_t to = i + 1 < samples_.size() ? std::min(samples_[i + 1].timeMs, nowMs) : nowMs;
    if (to <= from) continue;
    weighted += samples_[i].Value() * static_cast<double>(to - from);
    total += to - from;
  }
  if (total > 0) return weighted / static_cast<double>(total);
  // Only a sample at `nowMs` itself (or later): it has held for no time yet.
  return samples_.back().Value();
}

std::optional<double> OutsideTemperatureC(const OutsideTemperatureSettings& settings, double altitudeM,
                                          const TemperatureMeans& means) {
  switch (settings.source) {
    case TemperatureSource::Standard: return StandardTemperatureC(altitudeM);
    case TemperatureSource::Fixed: return settings.fixedC;
    case TemperatureSource::Outdoor: return means.outdoorC;
    case TemperatureSource::Sensor: return means.sensorC;
  }
  return std::nullopt;
}

}  // namespace kestrova::barometry
