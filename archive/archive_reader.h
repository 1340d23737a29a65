// The archive's queries for the views (the History window, the web page, the
// export): raw rows of a range, buckets of any step, the statistics of a
// period, daily summaries, and what the station core asks before it retires a
// day's journal.
//
// A reader has a store (a connection) of its own and never waits for the
// writer. It is used by one thread at a time; a view that must not wait runs
// its queries on a thread of its own. Every query returns nullopt when the
// archive could not be read (Error() says why); an archive that does not
// exist yet, or a station it does not know, reads as empty.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "archive/archive_store.h"
#include "measurement/measurement.h"

namespace kestrova::archive {

// The instants from <= t < to.
struct TimeRange {
  QDateTime from;
  QDateTime to;
};
// Local midnight of `first` to local midnight after `last` (this machine's
// time zone): whole days, 23 or 25 hours long on daylight-saving days.
TimeRange LocalDays(const QDate& first, const QDate& last);

// One quantity over a set of rows. The times are those of the rows, at their
// own UTC offsets; of equal extremes, the earliest.
struct Spread {
  double min = 0;
  double mean = 0;
  double max = 0;
  QDateTime minAt;
  QDateTime maxAt;
};

struct Bucket {
  QDateTime start;  // from start <= t < end
  QDateTime end;
  qint64 count = 0;
  Spread pressure;
  Spread temperature;
};

struct DaySummary {
  QDate date;  // the station's local date
  qint64 count = 0;
  Spread pressure;
  Spread temperature;
};

// A change between two rows: `amount` is how much the value rose (a rise) or
// fell (a fall), always above 0.
struct Change {
  double amount = 0;
  QDateTime from;
  QDateTime to;
};

struct ValueStatistics {
  Spread spread;
  double range = 0;  // max - min
  // The largest fall and rise between two rows at most 3 (24) hours apart;
  // none when the value never fell (rose) within that time.
  std::optional<Change> largestFall3h, largestRise3h, largestFall24h, largestRise24h;
};

struct PeriodStatistics {
  qint64 count = 0;  // rows in the period; 0: the rest is empty
  QDateTime first;   // the period's first and last row
  QDateTime last;
  ValueStatistics pressure;
  ValueStatistics temperature;
};

class ArchiveReader {
 public:
  // Opens a reader's store (lazily, at the first query).
  explicit ArchiveReader(const StoreFactory& open);
  explicit ArchiveReader(std::unique_ptr<ArchiveStore> store);

  const StoreError& Error() const { return error_; }

  // The stations the archive holds rows of.
  std::optional<QStringList> Stations();

  // The rows of the range, oldest first.
  std::optional<std::vector<measurement::Measurement>> Rows(const QString& station, const TimeRange& range);
  // The same as the archive keeps them (UTC milliseconds and offset, no
  // QDateTime each): for a graph of many raw points.
  std::optional<std::vector<StoredRow>> RowValues(const QString& station, const TimeRange& range);
  // The same without building measurements: for long ranges (the export).
  bool ForEachRow(const QString& station, const TimeRange& range, const ArchiveStore::RowVisitor& visit);

  // The range cut into buckets of `stepSeconds`; buckets without rows are
  // left out. A step of whole days starts a bucket at every n-th local
  // midnight after range.from's date (so a bucket may last 23 or 25 hours),
  // a step of whole hours at every n-th local hour after range.from's hour:
  // the first bucket starts at range.from and the last ends at range.to, the
  // others are whole days or hours, read from the summaries (rows only for
  // the partial hours at the range's ends). Any other step cuts buckets of
  // exactly `stepSeconds` from range.from on, from the rows.
  std::optional<std::vector<Bucket>> Buckets(const QString& station, const TimeRange& range, qint64 stepSeconds);

  // Of any period: the count, the first and last row, minimum, maximum and
  // mean with their times, range, and the largest falls and rises within 3
  // and 24 hours with their rows. From the summaries (RangeSummaries; the
  // changes from the days' kept ones, rows only where a change may start
  // before the period): the same answer as ScanStatistics.
  std::optional<PeriodStatistics> Statistics(const QString& station, const TimeRange& range);
  // The same from every row of the period.
  std::optional<PeriodStatistics> ScanStatistics(const QString& station, const TimeRange& range);

  // One summary per local date from `first` to `last` that has rows.
  std::optional<std::vector<DaySummary>> DailySummaries(const QString& station, const QDate& first, const QDate& last);

  // For retiring a journal: the indexes of the rows of `measurements` that
  // the archive lacks (a row counts as there when the station has a row in
  // the same second). A measurement that cannot be archived at all (invalid
  // time, a value that is not finite) is not counted as missing.
  std::optional<std::vector<size_t>> MissingRows(const QString& station,
                                                 const std::vector<measurement::Measurement>& measurements);
  // The number of rows of the station's local date.
  std::optional<qint64> RowsOfDay(const QString& station, const QDate& date);

 private:
  void NoteFailure();
  // About as many rows as the range holds (a few more), from the hour
  // summaries: a long list is made at its size once, not grown.
  size_t RowsAtMost(const QString& station, const TimeRange& range);

  std::unique_ptr<ArchiveStore> store_;
  StoreError error_;
};

}  // namespace kestrova::archive
