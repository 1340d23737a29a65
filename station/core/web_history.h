// The archive as the web server's history: web::History answered by
// archive::ArchiveReader for one station of the archive, and the number of
// rows the archive holds of it (for /metrics).
//
// The archive is only read here, through readers of our own: the writer is
// not touched and never waited for. The server asks from several threads at
// once, and a reader serves one thread at a time, so each question borrows a
// reader from a pool (a new one is opened when every one is busy, and kept
// for the next question). Nothing here waits on the station's thread.
#pragma once

#include <QDate>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_store.h"
#include "web/history.h"

namespace kestrova::station {

class ArchiveHistory final : public web::History {
 public:
  // `open` makes the readers' stores; `station` is the name the station's
  // rows are archived under.
  ArchiveHistory(archive::StoreFactory open, QString station);
  ~ArchiveHistory() override;

  const QString& StationName() const { return station_; }

  web::HistoryAnswer<std::vector<web::Bucket>> Series(const QDateTime& from, const QDateTime& to,
                                                      qint64 stepSeconds) const override;
  web::HistoryAnswer<web::RangeStats> Stats(const QDateTime& from, const QDateTime& to) const override;
  // The day's rows. The archive keeps no trends: they are worked out again
  // between the day's rows as the station does (at one decimal), the first
  // row steady.
  web::HistoryAnswer<std::vector<measurement::Measurement>> Day(const QDate& date) const override;

  // The station's rows in the archive, from its daily summaries; nullopt
  // when the archive could not be read. The days before `today` are counted
  // again once a day (or when an hour has passed, for rows imported
  // meanwhile); in between only today's summary is read.
  std::optional<qint64> RowCount(const QDate& today) const;

 private:
  // A reader lent to one question, back to the pool when done.
  class Lease;
  std::unique_ptr<archive::ArchiveReader> Borrow() const;
  void GiveBack(std::unique_ptr<archive::ArchiveReader> reader) const;

  archive::StoreFactory open_;
  QString station_;
  mutable std::mutex poolMutex_;
  mutable std::vector<std::unique_ptr<archive::ArchiveReader>> idle_;

  // The count of the days before `countedBefore_`, and when it was taken.
  mutable std::mutex countMutex_;
  mutable QDate countedBefore_;
  mutable qint64 rowsBefore_ = 0;
  mutable qint64 countedAtMs_ = 0;
};

}  // namespace kestrova::station
