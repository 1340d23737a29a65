// One measurement as the archive keeps it, and the time arithmetic of its
// keys: a row is keyed by station and UTC second (the station measures at
// most once a second, so a list file's row, which has no milliseconds, meets
// the journal's row of the same measurement); the milliseconds and the UTC
// offset are kept beside the key.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

#include "measurement/measurement.h"

namespace kestrova::archive {

struct StoredRow {
  qint64 second = 0;       // UTC, seconds since 1970-01-01
  int millisecond = 0;     // 0..999 within that second
  int utcOffset = 0;       // seconds east of UTC where and when it was measured
  double pressure = 0;     // hPa, exactly as measured
  double temperature = 0;  // °C, exactly as measured
  int averagingCount = 0;  // readings averaged; 0 when not known

  qint64 UtcMs() const { return second * 1000 + millisecond; }
  friend bool operator==(const StoredRow&, const StoredRow&) = default;
};

// A row of one station, as handed to a store.
struct StationRow {
  QString station;
  StoredRow row;
};

// The stored form of `m`; nullopt for what the archive cannot hold: an
// invalid time, a value that is not finite, a negative averaging count.
std::optional<StoredRow> ToStoredRow(const measurement::Measurement& m);
// The measurement back, its time at its own UTC offset. Trends are not
// archived: both are Right.
measurement::Measurement ToMeasurement(const StoredRow& row);

// The instant `utcMs` shown at `utcOffset`.
QDateTime TimeAt(qint64 utcMs, int utcOffset);

// Division rounding towards minus infinity (the keys of times before 1970).
constexpr qint64 FloorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The start, as a UTC second, of the local hour the second falls in at that
// offset: a summary hour is a local hour, so half-hour offsets and the
// doubled hour of an autumn night each get their own.
constexpr qint64 LocalHourStart(qint64 second, int utcOffset) {
  return FloorDiv(second + utcOffset, 3600) * 3600 - utcOffset;
}
// The local date of the second at that offset, as days since 1970-01-01.
constexpr qint64 LocalDayNumber(qint64 second, int utcOffset) { return FloorDiv(second + utcOffset, 86400); }
QDate DateOfDayNumber(qint64 dayNumber);
qint64 DayNumberOf(const QDate& date);

}  // namespace kestrova::archive
