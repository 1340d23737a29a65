#include "station/pictures/chart_axes.h"

#include <QDateTime>
#include <QLocale>
#include <array>
#include <cmath>

namespace kestrova::station::pictures {

double NiceStep(double span, int maxTicks) {
  if (!(span > 0) || maxTicks < 1 || !std::isfinite(span)) return 1.0;
  const double raw = span / maxTicks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    // A little slack so that 100 / 4 gives 25 -> 50 only when needed.
    if (m * power >= raw * (1 - 1e-9)) return m * power;
  }
  return 10.0 * power;
}

int StepDecimals(double step) {
  if (!(step > 0) || !std::isfinite(step)) return 0;
  int decimals = 0;
  double scaled = step;
  while (decimals < 6 && std::fabs(scaled - std::round(scaled)) > 1e-6 * std::max(1.0, scaled)) {
    scaled *= 10;
    ++decimals;
  }
  return decimals;
}

namespace {

// Ticks every `months` months (a multiple of 12: years) from January, at
// local midnight of the first of the month.
std::vector<TimeTick> CalendarTicks(double fromMsecs, double toMsecs, int maxTicks, const QLocale& locale) {
  std::vector<TimeTick> ticks;
  const QDate first = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::ceil(fromMsecs))).date();
  const QDate last = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(toMsecs))).date();
  const int spanMonths = (last.year() - first.year()) * 12 + last.month() - first.month() + 1;
  static constexpr std::array<int, 12> kMonthSteps{1, 2, 3, 6, 12, 24, 60, 120, 240, 600, 1200, 2400};
  int months = kMonthSteps.back();
  for (int m : kMonthSteps) {
    if (spanMonths / m <= maxTicks) {
      months = m;
      break;
    }
  }
  const QString format = months >= 12 ? QStringLiteral("yyyy") : QStringLiteral("MMM yyyy");
  // The first month on the step's grid (counted from January of year 0).
  const int firstIndex = first.year() * 12 + first.month() - 1;
  int index = (firstIndex + months - 1) / months * months;
  for (int guard = 0; guard < 4 * maxTicks + 8; ++guard, index += months) {
    const QDate day(index / 12, index % 12 + 1, 1);
    const qint64 at = day.startOfDay().toMSecsSinceEpoch();
    if (at > toMsecs) break;
    if (at >= fromMsecs) ticks.push_back({static_cast<double>(at), locale.toString(day, format)});
  }
  return ticks;
}

}  // namespace

std::vector<TimeTick> TimeTicks(double fromMsecs, double toMsecs, int maxTicks, const QLocale& locale) {
  std::vector<TimeTick> ticks;
  if (!(toMsecs > fromMsecs) || maxTicks < 1) return ticks;
  constexpr qint64 kSecond = 1000;
  constexpr qint64 kMinute = 60 * kSecond;
  constexpr qint64 kHour = 60 * kMinute;
  constexpr qint64 kDay = 24 * kHour;
  static constexpr std::array<qint64, 23> kSteps{
      1 * kSecond, 2 * kSecond,  5 * kSecond,  10 * kSecond, 15 * kSecond, 30 * kSecond, 1 * kMinute, 2 * kMinute,
      5 * kMinute, 10 * kMinute, 15 * kMinute, 30 * kMinute, 1 * kHour,    2 * kHour,    3 * kHour,   4 * kHour,
      6 * kHour,   12 * kHour,   1 * kDay,     2 * kDay,     7 * kDay,     14 * kDay,    28 * kDay};
  const double span = toMsecs - fromMsecs;
  // Months and years (a history of a year or a decade): on the first of a
  // month, labelled with the month or the year.
  if (span / static_cast<double>(kSteps.back()) > maxTicks) return CalendarTicks(fromMsecs, toMsecs, maxTicks, locale);
  qint64 step = kSteps.back();
  for (qint64 s : kSteps) {
    if (span / static_cast<double>(s) <= maxTicks) {
      step = s;
      break;
    }
  }

  const qint64 from = static_cast<qint64>(std::ceil(fromMsecs));
  const qint64 to = static_cast<qint64>(std::floor(toMsecs));
  if (step >= kDay) {
    const qint64 days = step / kDay;
    QDate day = QDateTime::fromMSecsSinceEpoch(from).date();
    for (int guard = 0; guard < 4 * maxTicks + 8; ++guard, day = day.addDays(days)) {
      const qint64 at = day.startOfDay().toMSecsSinceEpoch();
      if (at > to) break;
      if (at >= from) ticks.push_back({static_cast<double>(at), locale.toString(day, QLocale::ShortFormat)});
    }
    return ticks;
  }
  // Round clock times counted from local midnight, so that 06:00 stays
  // 06:00 whatever the time zone's offset.
  const QString format = step < kMinute ? QStringLiteral("hh:mm:ss") : QStringLiteral("hh:mm");
  QDate day = QDateTime::fromMSecsSinceEpoch(from).date();
  const int days = static_cast<int>(span / kDay) + 2;
  for (int guard = 0; guard < days; ++guard, day = day.addDays(1)) {
    const qint64 midnight = day.startOfDay().toMSecsSinceEpoch();
    if (midnight > to) break;
    const qint64 nextMidnight = day.addDays(1).startOfDay().toMSecsSinceEpoch();
    if (step >= kHour) {
      // Whole hours on the clock: on a day the clock is put forward or
      // back they are not a fixed time apart.
      for (qint64 hour = 0; hour < 24; hour += step / kHour) {
        const QDateTime moment(day, QTime(static_cast<int>(hour), 0));
        const qint64 at = moment.toMSecsSinceEpoch();
        if (!moment.isValid() || moment.time().hour() != hour || at < from || at > to) continue;
        ticks.push_back({static_cast<double>(at), moment.toString(format)});
      }
      continue;
    }
    qint64 at = midnight;
    if (from > midnight) at = midnight + ((from - midnight + step - 1) / step) * step;
    for (; at < nextMidnight && at <= to; at += step) {
      const QDateTime moment = QDateTime::fromMSecsSinceEpoch(at);
      ticks.push_back({static_cast<double>(at), moment.toString(format)});
    }
  }
  return ticks;
}

}  // namespace kestrova::station::pictures
