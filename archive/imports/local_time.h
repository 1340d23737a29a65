// Local wall-clock times without a UTC offset (the list files' rows) made
// into instants in this machine's time zone.
//
// Most days have one offset. On the autumn night the clock shows the hour
// after the change twice: of the two instants, the first one after the
// previous row's is taken, so the rows of a whole night come out in order.
// A time the spring change skips (never written by a station whose clock
// changed) is no instant of this time zone: it is marked as such.
#pragma once

#include <QDate>
#include <QTime>
#include <optional>

namespace kestrova::archive::imports {

struct Instant {
  qint64 utcMs = 0;
  int utcOffset = 0;
  // The clock skipped this time (the spring change): read with the offset
  // before the change, it would be the same instant as a time of the hour
  // after.
  bool skipped = false;
};

class LocalTimes {
 public:
  // The instant of `date` `time`; `after` is the previous row's, if any.
  Instant Resolve(const QDate& date, const QTime& time, std::optional<qint64> afterMs);

 private:
  struct Day {
    QDate date;
    int offsetBefore = 0;  // at the start and the end of the day
    int offsetAfter = 0;
  };
  const Day& DayOf(const QDate& date);

  Day day_;
};

}  // namespace kestrova::archive::imports
