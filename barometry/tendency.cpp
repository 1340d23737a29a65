#include "barometry/tendency.h"

#include <cmath>

namespace kestrova::barometry {
namespace {

constexpr double kSteadyHpa = 0.1;
constexpr double kSlowlyBelowHpa = 1.5;
constexpr double kPlainBelowHpa = 3.5;
constexpr double kQuicklyUpToHpa = 6.0;
// A half changing the same way as the other at more than this many times its
// rate is "more rapidly"; at less than its inverse, "more slowly".
constexpr double kRateChangeFactor = 2.0;

constexpr double kMsPerHour = 3600.0 * 1000.0;
constexpr double kWindowHours = TendencyTracker::kWindowMs / kMsPerHour;
// Sums are taken about an origin near the window so that removing old
// measurements cancels no large terms; it moves on every few hours.
constexpr std::int64_t kRebaseAfterMs = 2 * TendencyTracker::kWindowMs;

enum class Direction { Down, Flat, Up };

Direction DirectionOf(double changeHpa) {
  if (changeHpa >= kSteadyHpa) return Direction::Up;
  if (changeHpa <= -kSteadyHpa) return Direction::Down;
  return Direction::Flat;
}

// The characteristic of a rise: first and second half, net change upwards.
int RisingCharacteristic(double first, double second) {
  const Direction a = DirectionOf(first), b = DirectionOf(second);
  if (a == Direction::Up && b == Direction::Down) return 0;
  if (a == Direction::Up && b == Direction::Flat) return 1;
  if (a == Direction::Up && b == Direction::Up) {
    if (second * kRateChangeFactor < first) return 1;
    if (second > first * kRateChangeFactor) return 3;
    return 2;
  }
  if (b == Direction::Up) return 3;  // decreasing or steady, then increasing
  return 2;
}

}  // namespace

QString TendencyWordKey(TendencyWord word) {
  static const char* const kKeys[] = {"steady",         "rising_slowly",       "rising",
                                      "rising_quickly", "rising_very_rapidly", "falling_slowly",
                                      "falling",        "falling_quickly",     "falling_very_rapidly"};
  return QString::fromLatin1(kKeys[static_cast<int>(word)]);
}

TendencyWord WordFor(double changeHpa) {
  const double size = std::fabs(changeHpa);
  const bool rising = changeHpa > 0;
  if (size < kSteadyHpa) return TendencyWord::Steady;
  if (size < kSlowlyBelowHpa) return rising ? TendencyWord::RisingSlowly : TendencyWord::FallingSlowly;
  if (size < kPlainBelowHpa) return rising ? TendencyWord::Rising : TendencyWord::Falling;
  if (size <= kQuicklyUpToHpa) return rising ? TendencyWord::RisingQuickly : TendencyWord::FallingQuickly;
  return rising ? TendencyWord::RisingVeryRapidly : TendencyWord::FallingVeryRapidly;
}

int CharacteristicFor(double firstHalfHpa, double secondHalfHpa, double netHpa) {
  switch (DirectionOf(netHpa)) {
    case Direction::Flat: {
      const Direction a = DirectionOf(firstHalfHpa), b = DirectionOf(secondHalfHpa);
      if (a == Direction::Up && b == Direction::Down) return 0;
      if (a == Direction::Down && b == Direction::Up) return 5;
      return 4;
    }
    case Direction::Up: return RisingCharacteristic(firstHalfHpa, secondHalfHpa);
    case Direction::Down:
      // A fall is a rise upside down: 0..3 become 5..8.
      return RisingCharacteristic(-firstHalfHpa, -secondHalfHpa) + 5;
  }
  return 4;
}

void TendencyTracker::LineSums::Add(double x, double y, double sign) {
  n += sign;
  sx += sign * x;
  sy += sign * y;
  sxx += sign * x * x;
  sxy += sign * x * y;
}

TendencyTracker::LineSums TendencyTracker::LineSums::operator+(const LineSums& o) const {
  return {n + o.n, sx + o.sx, sy + o.sy, sxx + o.sxx, sxy + o.sxy};
}

std::optional<double> TendencyTracker::LineSums::Slope() const {
  if (n < 1.5) return std::nullopt;
  const double spread = n * sxx - sx * sx;
  // Measurements at one time only (what is left is rounding).
  if (spread <= 1e-9 * n * sxx || spread <= 0) return std::nullopt;
  return (n * sxy - sx * sy) / spread;
}

double TendencyTracker::LineSums::ValueAt(double x, double slope) const { return (sy - slope * sx) / n + slope * x; }

double TendencyTracker::X(std::int64_t timeMs) const { return static_cast<double>(timeMs - originMs_) / kMsPerHour; }

void TendencyTracker::Add(std::int64_t timeMs, double hpa) {
  if (!samples_.empty() && timeMs < samples_.back().timeMs) Clear();
  if (samples_.empty()) {
    originMs_ = timeMs;
    originHpa_ = hpa;
  }
  samples_.push_back({timeMs, hpa});
  secondHalf_.Add(X(timeMs), Y(hpa));

  const std::int64_t middle = timeMs - kWindowMs / 2;
  const std::int64_t start = timeMs - kWindowMs;
  while (firstHalfCount_ < samples_.size() && samples_[firstHalfCount_].timeMs < middle) {
    const Sample& s = samples_[firstHalfCount_];
    secondHalf_.Add(X(s.timeMs), Y(s.hpa), -1);
    firstHalf_.Add(X(s.timeMs), Y(s.hpa));
    ++firstHalfCount_;
  }
  while (!samples_.empty() && samples_.front().timeMs < start) {
    const Sample& s = samples_.front();
    firstHalf_.Add(X(s.timeMs), Y(s.hpa), -1);
    samples_.pop_front();
    --firstHalfCount_;
    reachesBack_ = true;
  }
  if (timeMs - originMs_ > kRebaseAfterMs) Rebase();
}

void TendencyTracker::Rebase() {
  originMs_ = samples_.front().timeMs;
  originHpa_ = samples_.front().hpa;
  firstHalf_ = {};
  secondHalf_ = {};
  for (std::size_t i = 0; i < samples_.size(); ++i) {
    (i < firstHalfCount_ ? firstHalf_ : secondHalf_).Add(X(samples_[i].timeMs), Y(samples_[i].hpa));
  }
}

void TendencyTracker::Clear() {
  samples_.clear();
  firstHalfCount_ = 0;
  firstHalf_ = {};
  secondHalf_ = {};
  reachesBack_ = false;
}

Tendency TendencyTracker::Current() const {
  if (samples_.size() < 3) return {};
  const std::int64_t end = samples_.back().timeMs;
  const std::int64_t start = end - kWindowMs;
  // 3 hours measured, and the oldest measurement of the window near its start.
  if (!reachesBack_ && samples_.front().timeMs > start) return {};
  if (samples_.front().timeMs - start > kEdgeToleranceMs) return {};
  const LineSums all = firstHalf_ + secondHalf_;
  const std::optional<double> slope = all.Slope();
  if (!slope) return {};

  Tendency t;
  t.known = true;
  t.changeHpa = *slope * kWindowHours;
  t.word = WordFor(t.changeHpa);
  double first = t.changeHpa / 2, second = t.changeHpa / 2;
  t.netChangeHpa = t.changeHpa;
  const std::optional<double> firstSlope = firstHalf_.Slope();
  const std::optional<double> secondSlope = secondHalf_.Slope();
  if (firstSlope && secondSlope) {
    first = *firstSlope * kWindowHours / 2;
    second = *secondSlope * kWindowHours / 2;
    t.netChangeHpa = secondHalf_.ValueAt(X(end), *secondSlope) - firstHalf_.ValueAt(X(start), *firstSlope);
  }
  t.characteristic = CharacteristicFor(first, second, t.netChangeHpa);
  return t;
}

}  // namespace kestrova::barometry
