#include "measurement/schedules.h"

#include <iterator>

namespace kestrova::measurement {
namespace {

// One interval: due when the second is a multiple of `seconds` (for the
// sub-minute ones) or at second 0 of every `minutes`-th minute, or at 0:00 of
// every `hours`-th hour. Unused fields are 0.
struct Interval {
  int seconds, minutes, hours;
};

bool Due(const Interval& i, int hour, int minute, int second) {
  if (i.seconds) return second % i.seconds == 0;
  if (second != 0) return false;
  if (i.minutes) return minute % i.minutes == 0;
  return minute == 0 && hour % i.hours == 0;
}

template <std::size_t N>
bool DueIn(const Interval (&table)[N], int index, int hour, int minute, int second) {
  if (index < 0 || index >= static_cast<int>(N)) return false;
  return Due(table[index], hour, minute, second);
}

constexpr Interval kMeasurement[] = {
    {5, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 5, 0}, {0, 10, 0}, {0, 20, 0}, {0, 30, 0},
};

constexpr Interval kFtp[] = {
    {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {0, 1, 0},  {0, 2, 0}, {0, 3, 0}, {0, 4, 0},
    {0, 5, 0},  {0, 10, 0}, {0, 20, 0}, {0, 30, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 4},
};

// Index 0 is "Never".
constexpr Interval kWunderground[] = {
    {0, 5, 0}, {0, 10, 0}, {0, 20, 0}, {0, 30, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}, {0, 0, 6},
};

}  // namespace

bool MeasurementDue(int index, int hour, int minute, int second) {
  return DueIn(kMeasurement, index, hour, minute, second);
}

int MeasurementIntervalSeconds(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kMeasurement))) return 0;
  const Interval& i = kMeasurement[index];
  return i.seconds + i.minutes * 60 + i.hours * 3600;
}

bool FtpUploadDue(int index, int hour, int minute, int second) { return DueIn(kFtp, index, hour, minute, second); }

bool WundergroundDue(int index, int hour, int minute, int second) {
  return DueIn(kWunderground, index - 1, hour, minute, second);
}

}  // namespace kestrova::measurement
