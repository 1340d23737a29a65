// The station's ticks in a test's or benchmark's hand.
// - ManualTicks: nothing fires by itself; Fire() runs the tick as the timer
//   would, and the test sees whether the station armed its next tick and
//   for when.
// - WatchedTicks: the program's precise timer, each tick run through a
//   function that can time or note it.
#pragma once

#include <functional>

#include "station/cycle/tick_scheduler.h"

namespace kestrova::testing {

class ManualTicks final : public station::TickScheduler {
 public:
  void SetTick(std::function<void()> tick) override { tick_ = std::move(tick); }
  void Arm(int delayMs) override {
    armed_ = true;
    delayMs_ = delayMs;
  }
  void Disarm() override { armed_ = false; }
  bool Armed() const override { return armed_; }
  // The delay the last Arm asked for.
  int DelayMs() const { return delayMs_; }
  // The timer fires: the tick runs, armed or not (a test may hand the
  // station a second it did not ask for).
  void Fire() {
    armed_ = false;
    if (tick_) tick_();
  }

 private:
  std::function<void()> tick_;
  bool armed_ = false;
  int delayMs_ = -1;
};

class WatchedTicks final : public station::TickScheduler {
 public:
  // `around` gets each tick and runs it.
  using Around = std::function<void(const std::function<void()>& tick)>;
  explicit WatchedTicks(Around around) : around_(std::move(around)) {}
  void SetTick(std::function<void()> tick) override {
    if (!tick) return timer_.SetTick({});
    timer_.SetTick([this, tick = std::move(tick)] { around_(tick); });
  }
  void Arm(int delayMs) override { timer_.Arm(delayMs); }
  void Disarm() override { timer_.Disarm(); }
  bool Armed() const override { return timer_.Armed(); }

 private:
  Around around_;
  station::PreciseTickScheduler timer_;
};

}  // namespace kestrova::testing
