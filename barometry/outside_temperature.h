// Where the outside temperature for the sea-level pressure comes from.
//
// The sensor sits indoors, so its temperature says nothing about the air
// column below the station: it is used only when the user picks it. By
// default the standard atmosphere's temperature at the altitude is taken; the
// user may set a fixed value, or name an MQTT topic with an outdoor
// temperature (a home-automation hub usually has one), whose samples are
// kept in a TemperatureWindow for their 12-hour mean.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <deque>
#include <optional>

namespace kestrova::barometry {

enum class TemperatureSource { Standard, Fixed, Outdoor, Sensor };

// The word a setting uses: "standard", "fixed", "mqtt", "sensor".
QString TemperatureSourceKey(TemperatureSource source);
std::optional<TemperatureSource> TemperatureSourceFromKey(QStringView key);

struct OutsideTemperatureSettings {
  TemperatureSource source = TemperatureSource::Standard;
  double fixedC = 15.0;  // for TemperatureSource::Fixed
};

// Temperature samples (time, °C) over the last 12 hours and their mean. The
// mean weighs each sample by how long it held: until the next sample, the
// last one until the time asked about. A topic that publishes on change only
// is so weighed right. Samples closer than a minute to the one before are
// averaged into it, so the store stays small however often they come.
class TemperatureWindow {
 public:
  static constexpr std::int64_t kSpanMs = 12LL * 3600 * 1000;
  static constexpr std::int64_t kMergeMs = 60 * 1000;

  // `timeMs`: milliseconds since the epoch. A sample older than the newest
  // kept one is ignored (a late retained message).
  void Add(std::int64_t timeMs, double celsius);

  // The time-weighted mean over the 12 hours before `nowMs`; nullopt when no
  // sample falls in them. Samples from before the span count from its start
  // when the last of them still held then.
  std::optional<double> Mean(std::int64_t nowMs) const;

  void Clear() { samples_.clear(); }
  std::size_t Size() const { return samples_.size(); }

 private:
  struct Sample {
    std::int64_t timeMs;
    double sum;  // of the values merged into it
    int count;
    double Value() const { return sum / count; }
  };
  std::deque<Sample> samples_;
};

// The means the station can hand in; each nullopt when it has none.
struct TemperatureMeans {
  std::optional<double> outdoorC;  // the MQTT topic's 12-hour mean
  std::optional<double> sensorC;   // the indoor sensor's 12-hour mean
};

// The outside temperature for the sea-level pressure (°C), or nullopt when
// the chosen source has nothing yet (then the altimeter setting stands in).
std::optional<double> OutsideTemperatureC(const OutsideTemperatureSettings& settings, double altitudeM,
                                          const TemperatureMeans& means);

}  // namespace kestrova::barometry
