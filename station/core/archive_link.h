// The station's archive: every measurement of this run goes to the archive
// writer after it is in the day journal, and the journals' rows that the
// archive lacks are added at start-up, so the archive ends up with every
// journalled row, once.
//
// Which archive, and whose rows: the station's record (archive::
// StationRecord) says, the same for the web, the windows and the command
// line; a change of either opens the writer anew.
//
// A journal is retired only when its day files are written and every row it
// holds is in the archive. The check reads the journal and asks the archive
// which rows it lacks, on a thread of its own; rows that are missing are
// handed to the writer, and once the writer has written everything handed to
// it the journal is checked again. A journal whose rows cannot be archived
// (the archive fails) stays, and is tried again at the next midnight and the
// next start.
//
// The status (archiving, or failing and why, rows waiting) is a signal, shown
// by the windows; each change of what is wrong is also one line on stderr.
// Nothing here ever holds up measuring or the journal: handing a row over is a
// queue push.
#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "archive/archive_queries.h"
#include "archive/archive_status.h"
#include "archive/archive_writer.h"
#include "archive/station_record.h"
#include "measurement/measurement.h"
#include "platform/log/log.h"

namespace kestrova::station {

class ArchiveLink : public QObject {
  Q_OBJECT
 public:
  // `record` outlives the link. `journalFolder` holds the day journals.
  // `retire` removes a day's journal (DayJournal::Retire), on this object's
  // thread.
  ArchiveLink(const archive::StationRecord& record, QString journalFolder, std::function<bool(const QDate&)> retire,
              QObject* parent = nullptr);
  ~ArchiveLink() override;

  // The settings are read: the archive they name is opened (lazily, at the
  // first row). Before this nothing touches the disk.
  void Start();

  // A measurement of this run, in the journal now.
  void Add(const measurement::Measurement& m);
  // The rows of `day`'s journal that the archive lacks go to the writer.
  void FeedJournal(const QDate& day);
  // The same, then the journal is retired once all of its rows are in the
  // archive. The day's files must have been written.
  void RetireWhenArchived(const QDate& day);

  archive::ArchiveStatus Status() const;
  // The status in the current language.
  QString StatusText() const { return archive::StatusText(Status()); }
  // For tests and the end of a run: waits (off the window's thread only)
  // until the rows handed over are written.
  archive::ArchiveWriter* Writer() { return writer_.get(); }
  // Journal checks under way (tests wait for none).
  bool Busy() const;

 signals:
  void statusChanged(const kestrova::archive::ArchiveStatus& status);
  // The rows of the day's journal are all in the archive; it was retired.
  void journalRetired(const QDate& day);

 private:
  struct CheckResult;
  void Open();
  void Check(const QDate& day, bool retire);
  void Checked(const QDate& day, const QString& station, const CheckResult& result);
  void WriterArchived();
  void WriterStatus(const archive::ArchiveStatus& status);
  void Log(const QString& line, platform::LogPriority priority = platform::LogPriority::Warning) const;

  const archive::StationRecord& record_;
  QString journalFolder_;
  std::function<bool(const QDate&)> retire_;
  bool started_ = false;

  int recordChanges_ = -1;  // the record's changes the writer was opened for
  std::unique_ptr<archive::ArchiveWriter> writer_;
  std::unique_ptr<archive::ArchiveQueries> queries_;
  int generation_ = 0;  // counts the archives opened

  QString identity_;  // the record's, when the writer was opened

  // Days whose journal is checked, and whether it is retired once archived.
  std::map<QDate, bool> checking_;
  std::map<QDate, bool> waitingForWriter_;
  std::map<QDate, bool> waitingForArchive_;  // the archive could not be read
  std::map<QDate, int> rounds_;              // rows handed over again this run, per day
  std::set<QDate> fed_;                      // days whose journal was fed this run (fed again on a reopen)
  archive::ArchiveStatus lastLogged_;
};

}  // namespace kestrova::station
