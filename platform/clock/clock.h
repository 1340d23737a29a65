// The one wall clock of the station. Tests replace it to run through
// midnight, due seconds and skipped seconds without waiting.
#pragma once

#include <QDateTime>
#include <functional>

namespace kestrova::platform {

QDateTime Now();
inline QDate Today() { return Now().date(); }

// Replaces the clock; an empty function restores the system clock.
void SetClock(std::function<QDateTime()> clock);

}  // namespace kestrova::platform
