#include "station/cycle/tick_scheduler.h"

namespace kestrova::station {

PreciseTickScheduler::PreciseTickScheduler() {
  timer_.setObjectName(QStringLiteral("Timer1"));
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
}

void PreciseTickScheduler::SetTick(std::function<void()> tick) {
  QObject::disconnect(&timer_, &QTimer::timeout, nullptr, nullptr);
  if (tick) QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
}

}  // namespace kestrova::station
