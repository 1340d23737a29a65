// What arms the station's next tick. The program's is a precise single-shot
// QTimer named "Timer1"; a test brings one it fires itself, so it can hand
// the station any wall-clock second and see what the station asked for.
#pragma once

#include <QTimer>
#include <functional>

namespace kestrova::station {

class TickScheduler {
 public:
  virtual ~TickScheduler() = default;
  // `tick` runs whenever the armed time comes (none: nothing runs).
  virtual void SetTick(std::function<void()> tick) = 0;
  // The tick runs once, `delayMs` from now; what was armed before is dropped.
  virtual void Arm(int delayMs) = 0;
  virtual void Disarm() = 0;
  virtual bool Armed() const = 0;
};

// The program's: single shot, precise (a coarse timer would drift against
// the wall clock).
class PreciseTickScheduler final : public TickScheduler {
 public:
  PreciseTickScheduler();
  void SetTick(std::function<void()> tick) override;
  void Arm(int delayMs) override { timer_.start(delayMs); }
  void Disarm() override { timer_.stop(); }
  bool Armed() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};

}  // namespace kestrova::station
