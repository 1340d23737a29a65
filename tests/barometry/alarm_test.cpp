// The alarms: each raised once and cleared once under a ramp, and a value on
// the edge does not make them flap.
#include "barometry/alarm.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrova::barometry {
namespace {

constexpr std::int64_t kMinute = 60 * 1000;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kT0 = 1'700'000'000'000;

Tendency Known(double change) {
  Tendency t;
  t.known = true;
  t.changeHpa = change;
  return t;
}

struct Counts {
  int raised[4] = {};
  int cleared[4] = {};
  void Count(const std::vector<AlarmEvent>& events) {
    for (const AlarmEvent& e : events) ++(e.raised ? raised : cleared)[static_cast<int>(e.kind)];
  }
};

// The fall alarm turned on, as a user does.
AlarmSettings FallAlarmOn() {
  AlarmSettings settings;
  settings.fallEnabled = true;
  return settings;
}

TEST(Alarm, EveryAlarmIsOffUntilTheUserTurnsItOn) {
  TendencyTracker tracker;
  AlarmMonitor monitor;
  double p = 1015.0;
  for (std::int64_t t = 0; t <= 8 * kHour; t += kMinute) {
    if (t > 3 * kHour) p -= 2.5 / 60;
    tracker.Add(kT0 + t, p);
    EXPECT_TRUE(monitor.Update(tracker.Current(), p).empty()) << t;
  }
  EXPECT_EQ(tracker.Current().word, TendencyWord::FallingVeryRapidly) << "the words still say so";
}

TEST(Alarm, RapidFallFiresOnceAndClearsOnceUnderARamp) {
  // Steady for 3 hours, falling at 2.5 hPa an hour for 4 hours, steady again:
  // the 3-hour change goes down to -7.5 hPa and back to 0.
  TendencyTracker tracker;
  AlarmMonitor monitor(FallAlarmOn());
  Counts counts;
  std::vector<AlarmEvent> log;
  double p = 1015.0;
  for (std::int64_t t = 0; t <= 12 * kHour; t += kMinute) {
    if (t > 3 * kHour && t <= 7 * kHour) p -= 2.5 / 60;
    tracker.Add(kT0 + t, p);
    const auto events = monitor.Update(tracker.Current(), p);
    counts.Count(events);
    log.insert(log.end(), events.begin(), events.end());
  }
  for (AlarmKind kind : {AlarmKind::FallingQuickly, AlarmKind::FallingVeryRapidly}) {
    SCOPED_TRACE(AlarmKindKey(kind).toStdString());
    EXPECT_EQ(counts.raised[int(kind)], 1);
    EXPECT_EQ(counts.cleared[int(kind)], 1);
  }
  EXPECT_EQ(counts.raised[int(AlarmKind::High)] + counts.raised[int(AlarmKind::Low)], 0) << "no limits set";
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].kind, AlarmKind::FallingQuickly);
  EXPECT_LE(log[0].value, -3.6);
  EXPECT_GT(log[0].value, -3.7) << "raised as the threshold is reached, not later";
  EXPECT_EQ(log[0].threshold, -3.6);
  EXPECT_EQ(log[1].kind, AlarmKind::FallingVeryRapidly);
  EXPECT_EQ(log[2], (AlarmEvent{AlarmKind::FallingVeryRapidly, false, log[2].value, -6.0}));
  EXPECT_GT(log[2].value, -5.7);
  EXPECT_FALSE(log[3].raised);
  EXPECT_GT(log[3].value, -3.3) << "cleared only past the hysteresis";
}

TEST(Alarm, ValuesOnTheEdgeDoNotFlap) {
  AlarmSettings settings = FallAlarmOn();
  settings.highLimitHpa = 1030.0;
  settings.lowLimitHpa = 980.0;
  const struct {
    const char* what;
    std::vector<double> changes;    // 3-hour changes, one per measurement
    std::vector<double> pressures;  // as many
    int raised, cleared;            // events over the run
  } cases[] = {
      {"fall hovering at the threshold",
       {-3.5, -3.6, -3.55, -3.61, -3.4, -3.6},
       {1000, 1000, 1000, 1000, 1000, 1000},
       1,
       0},
      {"fall back by the hysteresis", {-3.6, -3.31, -3.29, -3.6}, {1000, 1000, 1000, 1000}, 2, 1},
      {"high hovering at the limit", {0, 0, 0, 0, 0}, {1029.9, 1030.0, 1029.6, 1030.2, 1029.8}, 1, 0},
      {"high cleared below the hysteresis", {0, 0, 0}, {1030.0, 1029.5, 1029.4}, 1, 1},
      {"low hovering at the limit", {0, 0, 0, 0}, {980.1, 980.0, 980.4, 979.9}, 1, 0},
      {"low cleared above the hysteresis", {0, 0}, {979.0, 980.6}, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AlarmMonitor monitor(settings);
    int raised = 0, cleared = 0;
    for (std::size_t i = 0; i < c.changes.size(); ++i) {
      for (const AlarmEvent& e : monitor.Update(Known(c.changes[i]), c.pressures[i])) (e.raised ? raised : cleared)++;
    }
    EXPECT_EQ(raised, c.raised);
    EXPECT_EQ(cleared, c.cleared);
  }
}

TEST(Alarm, UnknownTendencyKeepsTheFallAlarmAndRemovedSettingsClear) {
  AlarmSettings settings = FallAlarmOn();
  settings.highLimitHpa = 1030.0;
  AlarmMonitor monitor(settings);
  auto events = monitor.Update(Known(-4.0), 1031.0);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(monitor.Active(AlarmKind::FallingQuickly));
  EXPECT_TRUE(monitor.Active(AlarmKind::High));

  EXPECT_TRUE(monitor.Update(Tendency{}, 1031.0).empty()) << "a restart's first hours say nothing new";
  EXPECT_TRUE(monitor.Active(AlarmKind::FallingQuickly));

  settings.fallEnabled = false;
  settings.highLimitHpa.reset();
  monitor.SetSettings(settings);
  events = monitor.Update(Tendency{}, 1031.0);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], (AlarmEvent{AlarmKind::FallingQuickly, false, 0.0, -3.6}));
  EXPECT_EQ(events[1], (AlarmEvent{AlarmKind::High, false, 1031.0, 1030.0}));
  EXPECT_TRUE(monitor.Update(Known(-9.0), 1031.0).empty());
}

TEST(Alarm, RaisedComeBeforeClearedAndTheCommandGetsTheValues) {
  AlarmSettings settings;
  settings.highLimitHpa = 1000.0;
  settings.lowLimitHpa = 999.0;
  AlarmMonitor monitor(settings);
  monitor.Update(Known(0), 1001.0);                     // high raised
  const auto events = monitor.Update(Known(0), 998.0);  // high cleared, low raised
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, AlarmKind::Low);
  EXPECT_TRUE(events[0].raised);
  EXPECT_EQ(events[1].kind, AlarmKind::High);

  const QDateTime time(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::OffsetFromUTC, 3600);
  EXPECT_EQ(AlarmCommandArguments({AlarmKind::FallingQuickly, true, -4.126, -3.6}, time),
            (QStringList{"raised", "falling_quickly", "-4.13", "-3.60", "2024-03-05T14:07:09+01:00"}));
}

}  // namespace
}  // namespace kestrova::barometry
