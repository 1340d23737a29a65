// The summary of any stretch of time from what the archive keeps: the local
// days that lie wholly inside it from the day summaries, the hours wholly
// inside what is left from the hour summaries, and rows only for the rest
// (the partial hours at its ends). The same as a summary of its rows: the
// counts, extremes and their times exactly, the sums added in another order.
//
// The days' first and last rows tell which days lie inside. Where they
// cannot (a day not worked out yet, or days whose rows overlap in time, as
// after the computer's time zone was moved back), everything comes from the
// rows.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "archive/archive_store.h"
#include "archive/changes.h"
#include "archive/summary.h"

namespace kestrova::archive {

// The rows of one stretch [from, to) in UTC milliseconds.
struct StretchTotal {
  Summary summary;  // count 0: no rows
  Extreme first;    // the times of the first and last row (count > 0)
  Extreme last;
};

class RangeSummaries {
 public:
  RangeSummaries(ArchiveStore& store, const QString& station) : store_(store), station_(station) {}

  // The totals of the stretches [bounds[i], bounds[i + 1]), bounds in UTC
  // milliseconds, ascending. `exactEnds`: each stretch's first and last row
  // too (else they are only known where a day or a row gives them). nullopt
  // when the store failed (its Error() says why).
  std::optional<std::vector<StretchTotal>> Totals(const std::vector<qint64>& bounds, bool exactEnds);

  // The days read by the last Totals, in order, and whether they could be
  // used (else every total came from the rows).
  const std::vector<StoredDay>& Days() const { return days_; }
  bool DaysUsable() const { return usable_; }

  // The stored days wholly inside [fromMs, toMs) as [begin, end) indexes of
  // Days() (usable days only).
  std::pair<size_t, size_t> DaysInside(qint64 fromMs, qint64 toMs) const;
  // Some day's rows lie in [fromMs, toMs) (usable days only).
  bool AnyRowsIn(qint64 fromMs, qint64 toMs) const;

 private:
  ArchiveStore& store_;
  QString station_;
  std::vector<StoredDay> days_;
  bool usable_ = false;
};

}  // namespace kestrova::archive
