// The measurement timer on a simulated machine: a monotonic clock that drives
// a precise single-shot timer, a wall clock out of phase with it (and
// stepping, slewing or jumping), and ticks that take time. Every second the
// wall clock shows must be handled by exactly one tick, unless the machine
// stalled or the clock jumped over that whole second.
#include "station/cycle/tick_clock.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "measurement/measurement_text.h"
#include "station/cycle/measurement_cycle.h"

namespace kestrova::station {
namespace {

// Measures at the 5-second interval and keeps the rows' time texts.
class RowHost : public CycleHost {
 public:
  std::vector<QString> rows;
  CycleSettings TickSettings() override { return {0, 1, false, -1, -1}; }
  void RequestReading(int, ReadingDone done) override { done(SensorReading{1013.0, 20.0}, {}); }
  void CloseDay(const QDate&, const QDate&) override {}
  void ShowMeasurement(const Measurement& m) override { rows.push_back(measurement::TimeText(m.time.time())); }
  void UploadPictures() override {}
  void SendObservation() override {}
};

// A step of the wall clock against the monotonic clock, at `atMs` of the
// run. A resume from suspend looks the same: the monotonic clock, which the
// timer runs on, stood still while the wall clock went on.
struct ClockStep {
  qint64 atMs;
  qint64 stepMs;
};

struct SimRun {
  int phaseMs = 0;                      // wall clock against the monotonic clock
  std::function<int(int tick)> tickMs;  // how long each tick takes
  std::vector<ClockStep> steps;
  double slewPpm = 0;  // wall clock running fast (+) or slow (-)
  int minutes = 3;
};

struct Claimed {
  qint64 second;     // of the epoch
  qint64 monoStart;  // when the tick began
};

// What a run did: the claimed seconds in order, and the wall-clock
// stretches in which a second may pass without a tick: a tick of more than a
// second, and from the last tick before a jump forward to the first after it
// (the timer was aimed on the old time line).
struct Outcome {
  std::vector<Claimed> claims;
  std::vector<std::pair<qint64, qint64>> excused;  // wall ms [from, to)
  std::vector<QString> rows;
  qint64 lastWallMs = 0;
  int ticks = 0;
};

const qint64 kStartWall = QDateTime(QDate(2013, 3, 6), QTime(9, 4, 58)).toMSecsSinceEpoch();

Outcome Simulate(const SimRun& run) {
  RowHost host;
  MeasurementCycle cycle(host);
  cycle.SetDay(QDate(2013, 3, 6));
  TickClock clock;
  Outcome out;

  qint64 offset = run.phaseMs;  // wall = kStartWall + mono * (1 + slew) + offset
  std::size_t nextStep = 0;
  auto wall = [&](qint64 mono) { return kStartWall + mono + qint64(mono * run.slewPpm / 1e6) + offset; };
  qint64 lastTickWall = wall(0);
  std::optional<qint64> jumpedFrom;  // the last tick's start before a jump forward
  auto applySteps = [&](qint64 mono) {
    for (; nextStep < run.steps.size() && run.steps[nextStep].atMs <= mono; ++nextStep) {
      offset += run.steps[nextStep].stepMs;
      if (run.steps[nextStep].stepMs > 0 && !jumpedFrom) jumpedFrom = lastTickWall;
    }
  };
  auto at = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); };

  // Armed once the sensor has opened, then re-armed by every tick.
  qint64 mono = 0;
  qint64 fireAt = clock.DelayToNextTick(at(wall(mono)));
  const qint64 end = run.minutes * 60'000LL;
  while (fireAt < end) {
    mono = fireAt + (out.ticks * 7) % 3;  // a precise timer, up to 2 ms late
    applySteps(mono);
    const qint64 started = wall(mono);
    if (jumpedFrom) out.excused.push_back({*std::exchange(jumpedFrom, std::nullopt), started});
    lastTickWall = started;
    if (clock.Claim(at(started))) {
      out.claims.push_back({started / 1000, mono});
      cycle.Tick(at(started));
    }
    mono += run.tickMs(out.ticks++);
    applySteps(mono);
    const qint64 ended = wall(mono);
    if (ended - started > 1000) out.excused.push_back({started, ended});
    fireAt = mono + clock.DelayToNextTick(at(ended));
  }
  out.lastWallMs = wall(mono);
  out.rows = host.rows;
  return out;
}

bool Excused(const Outcome& o, qint64 second) {
  return std::any_of(o.excused.begin(), o.excused.end(),
                     [&](const auto& e) { return e.first <= second * 1000 && (second + 1) * 1000 <= e.second; });
}

// Every second once; a gap between two claims only over excused seconds;
// claims go on to the end; each due 5-second mark gives one row.
void ExpectEverySecondOnce(const Outcome& o) {
  ASSERT_GT(o.claims.size(), 10u);
  std::set<qint64> seen;
  for (std::size_t i = 0; i < o.claims.size(); ++i) {
    const qint64 s = o.claims[i].second;
    EXPECT_TRUE(seen.insert(s).second) << "second " << s % 60 << " handled twice";
    if (i == 0) continue;
    const qint64 before = o.claims[i - 1].second;
    if (s < before) continue;  // a new time line after a long step back
    for (qint64 missed = before + 1; missed < s; ++missed) {
      if (!seen.count(missed)) EXPECT_TRUE(Excused(o, missed)) << "second " << missed % 60 << " missed";
    }
  }
  EXPECT_GE(o.claims.back().second, o.lastWallMs / 1000 - 1) << "the cycle stopped";

  std::set<QString> rows(o.rows.begin(), o.rows.end());
  EXPECT_EQ(rows.size(), o.rows.size()) << "a time stamp twice in the list";
  const auto due = std::count_if(o.claims.begin(), o.claims.end(), [](const Claimed& c) { return c.second % 5 == 0; });
  EXPECT_EQ(static_cast<long>(o.rows.size()), due);
}

TEST(TickClock, EverySecondOnceWhateverThePhaseAndTheTickLength) {
  const struct {
    const char* name;
    std::function<int(int)> tickMs;
  } lengths[] = {
      {"instant", [](int) { return 0; }},
      {"20 ms", [](int) { return 20; }},
      {"120 ms", [](int) { return 120; }},
      {"200 ms", [](int) { return 200; }},
      {"0 to 200 ms", [](int t) { return (t * 37) % 201; }},
  };
  for (int phase : {0, 330, 550, 970, 999}) {
    for (const auto& length : lengths) {
      for (double slew : {0.0, 500.0, -500.0}) {
        SCOPED_TRACE(std::string(length.name) + ", phase " + std::to_string(phase) + " ms, slew " +
                     std::to_string(int(slew)) + " ppm");
        SimRun run;
        run.phaseMs = phase;
        run.tickMs = length.tickMs;
        run.slewPpm = slew;
        const Outcome o = Simulate(run);
        ExpectEverySecondOnce(o);
        EXPECT_TRUE(o.excused.empty());
        EXPECT_EQ(o.rows.size(), 36u) << "3 minutes at the 5-second interval";
        // No tick in vain: none lands in a second already handled.
        EXPECT_EQ(o.ticks, static_cast<int>(o.claims.size()));
      }
    }
  }
}

TEST(TickClock, StepsJumpsAndStalls) {
  const struct {
    const char* name;
    std::vector<ClockStep> steps;
    std::function<int(int)> tickMs;
    int missed;  // seconds that no tick handled
  } cases[] = {
      {"NTP steps back half a second", {{30'400, -500}}, [](int) { return 150; }, 0},
      {"stepped back 3 s", {{30'400, -3'000}}, [](int) { return 150; }, 0},
      {"stepped back 59.5 s", {{30'400, -59'500}}, [](int) { return 0; }, 0},
      {"set back 2 hours: a new time line", {{30'400, -7'200'000}}, [](int) { return 150; }, 0},
      {"NTP steps forward half a second", {{30'400, 500}}, [](int) { return 150; }, 0},
      {"stepped forward 7 s", {{30'400, 7'000}}, [](int) { return 150; }, 7},
      {"resumed after 8 hours", {{30'400, 8 * 3'600'000}}, [](int) { return 0; }, 8 * 3600},
      {"one tick of 1.5 s", {}, [](int t) { return t == 20 ? 1'500 : 150; }, 0},
      {"one tick of 3.2 s", {}, [](int t) { return t == 20 ? 3'200 : 150; }, 2},
      {"back 2 s, forward 2.5 s, back 0.8 s",
       {{20'400, -2'000}, {40'400, 2'500}, {60'400, -800}},
       [](int) { return 200; },
       2},
  };
  for (int phase : {0, 550}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", phase " + std::to_string(phase));
      SimRun run;
      run.phaseMs = phase;
      run.tickMs = c.tickMs;
      run.steps = c.steps;
      const Outcome o = Simulate(run);
      ExpectEverySecondOnce(o);
      // Seconds between two claims in a row that no claim ever had.
      std::set<qint64> all;
      for (const auto& cl : o.claims) all.insert(cl.second);
      qint64 missed = 0;
      for (std::size_t i = 1; i < o.claims.size(); ++i) {
        for (qint64 s = o.claims[i - 1].second + 1; s < o.claims[i].second; ++s) missed += !all.count(s);
      }
      EXPECT_EQ(missed, c.missed);
    }
  }
}

TEST(TickClock, StepBackIsWaitedOutOnlyUpToTheLimit) {
  TickClock clock;
  const QDateTime t0(QDate(2013, 3, 6), QTime(9, 5, 10, 30));
  ASSERT_TRUE(clock.Claim(t0));
  EXPECT_FALSE(clock.Claim(t0.addMSecs(900))) << "the same second";
  EXPECT_EQ(clock.DelayToNextTick(t0.addMSecs(900)), 100);
  EXPECT_FALSE(clock.Claim(t0)) << "the same second after a step back";
  EXPECT_TRUE(clock.Claim(t0.addSecs(-1))) << "a second of the stretch that no tick handled";
  EXPECT_EQ(clock.DelayToNextTick(t0.addSecs(-2).addMSecs(-30)), 30) << "not handled: aimed into this second";
  EXPECT_EQ(clock.DelayToNextTick(t0.addSecs(-2).addMSecs(500)), 0) << "not handled, already past the aim";
  EXPECT_FALSE(clock.Claim(t0.addSecs(-1)));
  EXPECT_TRUE(clock.Claim(t0.addSecs(-TickClock::kWaitBackLimitS - 2)));
  EXPECT_TRUE(clock.Claim(t0)) << "the long step back started a new time line";
}

TEST(TickClock, LocalTimeRepeatingAnHourIsNoStepBack) {
  // 27 October 2013, 03:00 summer time becomes 02:00 winter time in Amsterdam.
  const QTimeZone amsterdam("Europe/Amsterdam");
  if (!amsterdam.isValid()) GTEST_SKIP() << "no time zone data";
  const qint64 changeover = QDateTime(QDate(2013, 10, 27), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
  TickClock clock;
  for (qint64 s = -3; s < 3; ++s) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(changeover + s * 1000 + 30, amsterdam);
    EXPECT_TRUE(clock.Claim(local)) << local.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(clock.DelayToNextTick(local.addMSecs(100)), 900);
  }
}

}  // namespace
}  // namespace kestrova::station
