// The pressure tendency: how the pressure went over the last 3 hours.
//
// The change is the slope of a least-squares straight line through every
// measurement of the 3 hours, not the difference of two readings, so that
// one noisy reading does not turn "steady" into "rising". It is worded as
// forecasters word it and given as the WMO pressure tendency characteristic
// (code table 0200), which also looks at how the pressure went in the first
// and the second half of the 3 hours.
//
// The tracker keeps the 3 hours as a sliding window with running sums for
// each half, so a measurement costs the same whether it comes every 5
// seconds or every 30 minutes.
#pragma once

#include <QString>
#include <cstdint>
#include <deque>
#include <optional>

namespace kestrova::barometry {

enum class TendencyWord {
  Steady,             // |change| < 0.1 hPa in 3 hours
  RisingSlowly,       // 0.1 up to 1.5
  Rising,             // 1.5 up to 3.5
  RisingQuickly,      // 3.5 up to 6.0
  RisingVeryRapidly,  // above 6.0
  FallingSlowly,
  Falling,
  FallingQuickly,
  FallingVeryRapidly,
};

// The forecaster's word for a change in hPa over 3 hours.
TendencyWord WordFor(double changeHpa);

// WMO code table 0200, the characteristic of the pressure tendency:
//   0 increasing, then decreasing; now the same as or higher than 3 hours ago
//   1 increasing, then steady; or increasing, then increasing more slowly
//   2 increasing (steadily or unsteadily)
//   3 decreasing or steady, then increasing; or increasing, then increasing more rapidly
//   4 steady; the same as 3 hours ago
//   5 decreasing, then increasing; now the same as or lower than 3 hours ago
//   6 decreasing, then steady; or decreasing, then decreasing more slowly
//   7 decreasing (steadily or unsteadily)
//   8 steady or increasing, then decreasing; or decreasing, then decreasing more rapidly
// (1 to 3: higher than 3 hours ago; 6 to 8: lower.)
//
// From the change in the first and in the second half of the 3 hours and the
// net change (now against 3 hours ago), all in hPa: a change under 0.1 hPa
// counts as steady, and a half that changes the same way at more than twice
// (less than half) the rate of the other counts as "more rapidly" ("more
// slowly").
int CharacteristicFor(double firstHalfHpa, double secondHalfHpa, double netHpa);

// What the tracker says at its newest measurement.
struct Tendency {
  // False until 3 hours have been measured, and while the 3 hours are not
  // covered (no measurement near their start): then nothing else is set.
  bool known = false;
  double changeHpa = 0;  // over 3 hours, from the line through all of them
  TendencyWord word = TendencyWord::Steady;
  int characteristic = 4;  // WMO code table 0200
  // Now against 3 hours ago, from the lines through each half (what the
  // characteristic calls higher or lower).
  double netChangeHpa = 0;

  friend bool operator==(const Tendency&, const Tendency&) = default;
};

class TendencyTracker {
 public:
  static constexpr std::int64_t kWindowMs = 3LL * 3600 * 1000;
  // How far after the window's start its oldest measurement may be: the
  // longest measuring interval (30 minutes) and some slack.
  static constexpr std::int64_t kEdgeToleranceMs = 35LL * 60 * 1000;

  // A measurement at `timeMs` (milliseconds since the epoch), in hPa. Feed
  // one kind of pressure throughout (the station pressure gives the tendency
  // as observers report it). A time before the newest one (the clock was set
  // back) starts the tracker anew from this measurement.
  void Add(std::int64_t timeMs, double hpa);

  Tendency Current() const;

  void Clear();
  std::size_t Size() const { return samples_.size(); }

 private:
  // Sums for a least-squares line through (x, y): x in hours after the
  // origin, y in hPa above the origin's pressure.
  struct LineSums {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    void Add(double x, double y, double sign = 1);
    LineSums operator+(const LineSums& other) const;
    std::optional<double> Slope() const;  // hPa per hour; nullopt below two distinct times
    double ValueAt(double x, double slope) const;
  };
  struct Sample {
    std::int64_t timeMs;
    double hpa;
  };

  double X(std::int64_t timeMs) const;
  double Y(double hpa) const { return hpa - originHpa_; }
  void Rebase();

  std::deque<Sample> samples_;      // the window, oldest first
  std::size_t firstHalfCount_ = 0;  // samples before the window's middle
  LineSums firstHalf_, secondHalf_;
  std::int64_t originMs_ = 0;
  double originHpa_ = 0;
  bool reachesBack_ = false;  // a measurement from before the window's start was seen
};

// The word a published field carries ("falling_quickly"); kNotEnoughDataKey
// before 3 hours have been measured.
QString TendencyWordKey(TendencyWord word);
inline constexpr char kNotEnoughDataKey[] = "not_enough_data";

}  // namespace kestrova::barometry
