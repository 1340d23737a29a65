// What a window takes from outside to ask the user something and to know the
// time. The program hands each window the real ones; a test hands it a
// RecordingDialogs and a fixed clock. A window built alone with empty seams
// (a test of that window) takes the process-wide ones: dialogs() and Now().
#pragma once

#include <QDate>
#include <QDateTime>
#include <functional>

#include "platform/clock/clock.h"
#include "platform/dialogs/dialogs.h"

namespace kestrova::platform {

struct WindowSeams {
  Dialogs* dialogs = nullptr;        // not owned; null: dialogs()
  std::function<QDateTime()> clock;  // empty: platform::Now()

  Dialogs& Ask() const { return dialogs ? *dialogs : platform::dialogs(); }
  QDateTime Now() const { return clock ? clock() : platform::Now(); }
  QDate Today() const { return Now().date(); }
};

}  // namespace kestrova::platform
