// Summaries of rows (an hour, a day, a bucket, a period): count, sum, and the
// minimum and maximum with the time each was first reached. The archive keeps
// hourly and daily ones beside the rows; the queries build the others the
// same way, so a summary made from rows and one merged from stored summaries
// agree.
#pragma once

#include <QtGlobal>

#include "archive/stored_row.h"

namespace kestrova::archive {

// A value and the moment it was measured.
struct Extreme {
  double value = 0;
  qint64 atMs = 0;   // UTC milliseconds since 1970
  int atOffset = 0;  // the row's UTC offset

  friend bool operator==(const Extreme&, const Extreme&) = default;
};

// One quantity (pressure or temperature) over a set of rows.
struct ValueSummary {
  double sum = 0;
  Extreme min;
  Extreme max;

  friend bool operator==(const ValueSummary&, const ValueSummary&) = default;
};

// The rule for both extremes: a lower minimum (higher maximum) wins, and of
// equal values the earlier one.
bool LowerMinimum(const Extreme& candidate, const Extreme& current);
bool HigherMaximum(const Extreme& candidate, const Extreme& current);

struct Summary {
  // Hour summaries: LocalHourStart; day summaries: LocalDayNumber.
  qint64 key = 0;
  int utcOffset = 0;  // the offset of the first row added
  qint64 count = 0;
  ValueSummary pressure;
  ValueSummary temperature;

  void Add(const StoredRow& row);
  // Adds the rows `other` summarises.
  void Merge(const Summary& other);
  double PressureMean() const { return count > 0 ? pressure.sum / double(count) : 0; }
  double TemperatureMean() const { return count > 0 ? temperature.sum / double(count) : 0; }

  friend bool operator==(const Summary&, const Summary&) = default;
};

}  // namespace kestrova::archive
