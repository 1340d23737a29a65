#include "station/cycle/tick_clock.h"

#include <algorithm>

namespace kestrova::station {

qint64 TickClock::SecondOf(const QDateTime& t) {
  const qint64 ms = t.toMSecsSinceEpoch();
  return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

bool TickClock::Claim(const QDateTime& now) {
  const qint64 second = SecondOf(now);
  if (!handled_.empty() && second < *handled_.rbegin() - kWaitBackLimitS) handled_.clear();
  if (!handled_.insert(second).second) return false;
  // Only the latest stretch matters for a step back that is waited out.
  const qint64 oldest = *handled_.rbegin() - kWaitBackLimitS;
  handled_.erase(handled_.begin(), handled_.lower_bound(oldest));
  return true;
}

int TickClock::DelayToNextTick(const QDateTime& now) const {
  const qint64 ms = now.toMSecsSinceEpoch();
  const qint64 second = SecondOf(now);
  const qint64 intoSecond = ms - second * 1000;
  const qint64 next = handled_.count(second) ? second + 1 : second;
  return static_cast<int>(std::max<qint64>(0, (next - second) * 1000 + kAimMs - intoSecond));
}

}  // namespace kestrova::station
