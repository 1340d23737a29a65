// The 3-hour tendency: words and WMO characteristics on synthetic series,
// "not enough data" until 3 hours are covered, and the sliding sums against
// a fit done afresh over a day.
#include "barometry/tendency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace kestrova::barometry {
namespace {

constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kT0 = 1'700'000'000'000;

using Shape = std::function<double(double hours)>;

// Two straight pieces over 3 hours: `first` hPa in the first 1.5 hours, then
// `second` hPa in the last 1.5.
Shape TwoLegs(double first, double second) {
  return [=](double h) { return 1010.0 + (h <= 1.5 ? first * h / 1.5 : first + second * (h - 1.5) / 1.5); };
}

// Feeds `shape` from 0 to 3 hours every `step`, and returns the tendency.
Tendency Feed(const Shape& shape, std::int64_t step = 5 * kMinute) {
  TendencyTracker tracker;
  for (std::int64_t t = 0; t <= 3 * kHour; t += step) tracker.Add(kT0 + t, shape(double(t) / kHour));
  return tracker.Current();
}

TEST(TendencyWords, ThresholdsAsForecastersUseThem) {
  const struct {
    double change;
    TendencyWord word;
  } cases[] = {
      {0.0, TendencyWord::Steady},
      {0.099, TendencyWord::Steady},
      {-0.099, TendencyWord::Steady},
      {0.1, TendencyWord::RisingSlowly},
      {1.49, TendencyWord::RisingSlowly},
      {1.5, TendencyWord::Rising},
      {3.49, TendencyWord::Rising},
      {3.5, TendencyWord::RisingQuickly},
      {6.0, TendencyWord::RisingQuickly},
      {6.01, TendencyWord::RisingVeryRapidly},
      {-0.1, TendencyWord::FallingSlowly},
      {-1.5, TendencyWord::Falling},
      {-3.6, TendencyWord::FallingQuickly},
      {-6.0, TendencyWord::FallingQuickly},
      {-9.0, TendencyWord::FallingVeryRapidly},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    EXPECT_EQ(WordFor(c.change), c.word);
  }
  EXPECT_EQ(TendencyWordKey(TendencyWord::FallingVeryRapidly), "falling_very_rapidly");
}

TEST(TendencyOfSeries, WordAndCharacteristicForEachShape) {
  const struct {
    const char* what;
    double first, second;  // hPa in each half
    TendencyWord word;
    int characteristic;
  } cases[] = {
      {"steady", 0, 0, TendencyWord::Steady, 4},
      {"barely rising", 0.02, 0.02, TendencyWord::Steady, 4},
      {"rising slowly", 0.5, 0.5, TendencyWord::RisingSlowly, 2},
      {"rising", 1.25, 1.25, TendencyWord::Rising, 2},
      {"rising quickly", 2.5, 2.5, TendencyWord::RisingQuickly, 2},
      {"rising very rapidly", 4, 4, TendencyWord::RisingVeryRapidly, 2},
      {"falling slowly", -0.5, -0.5, TendencyWord::FallingSlowly, 7},
      {"falling", -1.25, -1.25, TendencyWord::Falling, 7},
      {"falling quickly", -2.5, -2.5, TendencyWord::FallingQuickly, 7},
      {"falling very rapidly", -4, -4, TendencyWord::FallingVeryRapidly, 7},
      // The characteristic from the two halves.
      {"up then down, back where it was", 2, -2, TendencyWord::Steady, 0},
      {"up then down, higher", 3, -1, TendencyWord::Rising, 0},
      {"up then steady", 3, 0, TendencyWord::Rising, 1},
      {"up then up more slowly", 3, 1, TendencyWord::RisingQuickly, 1},
      {"up then up more rapidly", 1, 3, TendencyWord::RisingQuickly, 3},
      {"down then up, higher", -1, 3, TendencyWord::Rising, 3},
      {"steady then up", 0, 2, TendencyWord::Rising, 3},
      {"down then up, back where it was", -2, 2, TendencyWord::Steady, 5},
      {"down then up, lower", -3, 1, TendencyWord::Falling, 5},
      {"down then steady", -3, 0, TendencyWord::Falling, 6},
      {"down then down more slowly", -3, -1, TendencyWord::FallingQuickly, 6},
      {"down then down more rapidly", -1, -3, TendencyWord::FallingQuickly, 8},
      {"up then down, lower", 1, -3, TendencyWord::Falling, 8},
      {"steady then down", 0, -2, TendencyWord::Falling, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Tendency t = Feed(TwoLegs(c.first, c.second));
    ASSERT_TRUE(t.known);
    EXPECT_EQ(t.word, c.word) << "change " << t.changeHpa;
    EXPECT_EQ(t.characteristic, c.characteristic) << "halves " << c.first << ", " << c.second;
    EXPECT_NEAR(t.netChangeHpa, c.first + c.second, 0.05);
  }
}

TEST(TendencyOfSeries, IsAFitNotTwoPoints) {
  // A steady pressure with the first and the newest reading 0.8 hPa off.
  TendencyTracker tracker;
  for (std::int64_t t = 0; t <= 3 * kHour; t += 5 * kSecond) {
    tracker.Add(kT0 + t, 1012.0 + (t == 0 ? -0.4 : t == 3 * kHour ? 0.4 : 0.0));
  }
  const Tendency t = tracker.Current();
  ASSERT_TRUE(t.known);
  EXPECT_EQ(t.word, TendencyWord::Steady) << t.changeHpa;
  EXPECT_EQ(t.characteristic, 4);
}

TEST(TendencyCoverage, NotEnoughDataUntilThreeHoursAreCovered) {
  TendencyTracker tracker;
  EXPECT_FALSE(tracker.Current().known);
  std::int64_t t = 0;
  for (; t < 3 * kHour; t += 5 * kMinute) {
    tracker.Add(kT0 + t, 1000.0 + double(t) / kHour);
    ASSERT_FALSE(tracker.Current().known) << "at " << t / kMinute << " min";
  }
  tracker.Add(kT0 + t, 1003.0);
  EXPECT_TRUE(tracker.Current().known) << "3 hours after the first measurement";
}

TEST(TendencyCoverage, GapsAreFittedAcrossButTheWindowMustBeCovered) {
  const Shape rising = [](double h) { return 1000.0 + h; };  // 3 hPa in 3 hours
  const struct {
    const char* what;
    std::vector<std::pair<double, double>> spans;  // hours measured (every 10 min)
    bool known;
  } cases[] = {
      {"an hour missing in the middle", {{0, 1}, {2, 3}}, true},
      {"30-minute interval", {}, true},
      {"a gap at the start of the window", {{-2, -0.5}, {0.75, 3}}, false},
      {"only the last hour after a long stop", {{-10, -6}, {2, 3}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TendencyTracker tracker;
    if (c.spans.empty()) {
      for (std::int64_t t = 0; t <= 3 * kHour; t += 30 * kMinute) tracker.Add(kT0 + t, rising(double(t) / kHour));
    }
    for (const auto& [from, to] : c.spans) {
      for (double h = from; h <= to + 1e-9; h += 1.0 / 6) tracker.Add(kT0 + std::llround(h * kHour), rising(h));
    }
    const Tendency t = tracker.Current();
    EXPECT_EQ(t.known, c.known);
    if (t.known) {
      EXPECT_NEAR(t.changeHpa, 3.0, 1e-6);
      EXPECT_EQ(t.characteristic, 2);
    }
  }
}

TEST(TendencyCoverage, ClockSetBackStartsAnew) {
  TendencyTracker tracker;
  for (std::int64_t t = 0; t <= 4 * kHour; t += 5 * kMinute) tracker.Add(kT0 + t, 1000.0);
  ASSERT_TRUE(tracker.Current().known);
  tracker.Add(kT0 + 2 * kHour, 1000.0);
  EXPECT_FALSE(tracker.Current().known);
  EXPECT_EQ(tracker.Size(), 1u);
}

// A plain least-squares fit over the window, done afresh.
double FreshChange(const std::vector<std::pair<std::int64_t, double>>& all, std::int64_t end) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const auto& [t, p] : all) {
    if (t < end - 3 * kHour || t > end) continue;
    const double x = double(t - end) / kHour;
    n += 1, sx += x, sy += p, sxx += x * x, sxy += x * p;
  }
  return 3 * (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

TEST(TendencyOverADay, SlidingSumsAgreeWithAFreshFit) {
  // A day at 5 s with swings, noise and a few missing minutes.
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, 0.05);
  std::vector<std::pair<std::int64_t, double>> all;
  TendencyTracker tracker;
  for (std::int64_t t = 0; t < 24 * kHour; t += 5 * kSecond) {
    if (t % (97 * kMinute) < 4 * kMinute) continue;
    const double h = double(t) / kHour;
    const double p = 1005.0 + 6 * std::sin(h / 3.7) + 2 * std::sin(h * 1.9) + noise(random);
    all.emplace_back(kT0 + t, p);
    tracker.Add(kT0 + t, p);
    if (t > 3 * kHour && t % (37 * kMinute) == 0) {
      const Tendency tendency = tracker.Current();
      ASSERT_TRUE(tendency.known) << h;
      ASSERT_NEAR(tendency.changeHpa, FreshChange(all, kT0 + t), 1e-6) << "at hour " << h;
    }
  }
  EXPECT_LE(tracker.Size(), 3u * 720 + 1) << "only the window is kept";
}

}  // namespace
}  // namespace kestrova::barometry
