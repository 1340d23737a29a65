// Tick spacing and labels for the graph axes.
#pragma once

#include <QLocale>
#include <QString>
#include <vector>

namespace kestrova::station::pictures {

// A round step (1, 2 or 5 times a power of ten) that divides a span into at
// most maxTicks intervals.
double NiceStep(double span, int maxTicks);

// Decimals needed to print multiples of a step exactly (0 for 1, 1 for 0.5...).
int StepDecimals(double step);

struct TimeTick {
  double msecs;  // msecs since the epoch
  QString label;
};

// Ticks at round local clock times (every 1, 2, 5, 10, 15 or 30 seconds or
// minutes, 1, 2, 3, 4, 6 or 12 hours, or whole days) between two moments,
// at most maxTicks of them. Labels are "hh:mm", "hh:mm:ss" below a minute,
// and the date for whole days. Spans too long for steps of four weeks (a
// history of a year or more) get ticks on the first of every 1, 2, 3 or 6
// months ("Mar 2024") or every 1, 2, 5, 10... years ("2024").
// Month names and dates are written with `locale`.
std::vector<TimeTick> TimeTicks(double fromMsecs, double toMsecs, int maxTicks, const QLocale& locale = QLocale());

}  // namespace kestrova::station::pictures
