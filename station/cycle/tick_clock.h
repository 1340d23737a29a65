// When the measurement timer ticks, and which wall-clock second a tick
// handles. The schedules test whole wall-clock seconds, so each second must
// be handled by exactly one tick: the timer is re-armed (single shot,
// precise) to fire a few tens of milliseconds after the next wall-clock
// second begins, and a tick that lands in a second already handled does
// nothing.
//
// Seconds are counted on the UTC time line, so the hour the local time
// repeats in autumn is not a step back.
//
// What the clock does when the wall clock moves:
// - A process stalled for more than a second (a slow upload, a busy machine)
//   lets seconds pass with no tick. Those seconds are not made up: a made-up
//   measurement would be read later than its time stamp says, and a made-up
//   upload after a slow one would stall the next ticks in turn. The tick
//   handles the second it reads; a tick that ends in a later second than it
//   began asks for the next tick at once, so a tick under two seconds long
//   skips nothing.
// - A clock set forward (NTP, a resume from suspend) is the same: the next
//   tick handles the second it reads.
// - A clock set back by up to kWaitBackLimitS is waited out: the seconds
//   handled before the step are not handled again (a second row stamped
//   9.05.10 would be a duplicate), while any second of that stretch that no
//   tick handled before is handled now. Ticks go on every second meanwhile.
// - A clock set back further (set by hand, a wrong clock corrected) starts a
//   new time line at once, so the cycle never stands still longer than
//   kWaitBackLimitS.
#pragma once

#include <QDateTime>
#include <QtGlobal>
#include <set>

namespace kestrova::station {

class TickClock {
 public:
  // How far into its second a tick is aimed: late enough that a timer a few
  // milliseconds early or a wall clock being slewed still reads the new
  // second, early enough that a tick of 200 ms ends well inside it.
  static constexpr int kAimMs = 30;
  // The longest step back that is waited out.
  static constexpr qint64 kWaitBackLimitS = 60;

  // Whether the tick that read `now` handles its second; true marks the
  // second handled, false means it was handled already.
  bool Claim(const QDateTime& now);

  // Milliseconds from `now` until the next tick: kAimMs into the current
  // second when that is not handled yet, else kAimMs into the next one.
  int DelayToNextTick(const QDateTime& now) const;

 private:
  static qint64 SecondOf(const QDateTime& t);

  // Handled seconds (since the epoch) of the last kWaitBackLimitS seconds.
  std::set<qint64> handled_;
};

}  // namespace kestrova::station
