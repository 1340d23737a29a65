// The station's archive: every measurement of this run goes to the archive
// writer after it is in the day journal, and the journals' rows that the
// archive lacks are added at start-up, so the archive ends up with every
// journalled row, once.
//
// Whose rows: the station name of [Archive] when one is set, else the serial
// number of the sensor. Until this run has opened a sensor, the serial of the
// sensor whose rows were archived last is taken (kept in "sensor-serial" in
// the journal folder, so that the command line's --import and --export use the
// same name). A station that has neither a name nor ever had a sensor has no
// rows either; a journal found then waits, with its rows, until a sensor is
// opened.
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
#include "archive/archive_settings.h"
#include "archive/archive_status.h"
#include "archive/archive_store.h"
#include "archive/archive_writer.h"
#include "measurement/measurement.h"
#include "settings/settings_model.h"

namespace kestrova::station {

// "sensor-serial" in the state folder: the serial number of the sensor whose
// rows were archived last; nullopt when none was ever written (or it cannot
// be read). A sensor without a serial number is remembered as "".
std::optional<QString> RememberedSensorSerial(const QString& stateFolder);
bool RememberSensorSerial(const QString& stateFolder, const QString& serial);

// The name the station archives under as the command line sees it: the
// station name, else the remembered serial; empty when the station has
// neither (it never archived a measurement).
QString CommandLineStationIdentity(const archive::ArchiveSettings& settings, const QString& stateFolder);

class ArchiveLink : public QObject {
  Q_OBJECT
 public:
  // `sqlitePath` empty: the default archive file. `journalFolder` holds the
  // day journals (and the remembered serial). `retire` removes a day's
  // journal (DayJournal::Retire), on this object's thread.
  ArchiveLink(settings::SettingsModel& settings, QString sqlitePath, QString journalFolder,
              std::function<bool(const QDate&)> retire, QObject* parent = nullptr);
  ~ArchiveLink() override;

  // The settings are read: the archive they name is opened (lazily, at the
  // first row). Before this nothing touches the disk.
  void Start();
  // A sensor was opened; its serial number (maybe empty).
  void SensorOpened(const QString& serial);

  // A measurement of this run, in the journal now.
  void Add(const measurement::Measurement& m);
  // The rows of `day`'s journal that the archive lacks go to the writer.
  void FeedJournal(const QDate& day);
  // The same, then the journal is retired once all of its rows are in the
  // archive. The day's files must have been written.
  void RetireWhenArchived(const QDate& day);

  // The name rows are archived under; empty while not known.
  const QString& Identity() const { return identity_; }
  // The archive the settings name (for a reader of one's own).
  archive::StoreFactory Stores() const { return stores_; }
  // The SQLite file (used with the "sqlite" backend).
  QString SqlitePath() const;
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
  void UpdateIdentity();
  void Check(const QDate& day, bool retire);
  void Checked(const QDate& day, const QString& station, const CheckResult& result);
  void WriterArchived();
  void WriterStatus(const archive::ArchiveStatus& status);
  void Log(const QString& line) const;

  settings::SettingsModel& settings_;
  QString sqlitePath_;
  QString journalFolder_;
  std::function<bool(const QDate&)> retire_;
  bool started_ = false;

  archive::ArchiveSettings archiveSettings_;
  archive::StoreFactory stores_;
  std::unique_ptr<archive::ArchiveWriter> writer_;
  std::unique_ptr<archive::ArchiveQueries> queries_;
  int generation_ = 0;  // counts the archives opened

  std::optional<QString> sensorSerial_;      // the sensor opened in this run
  std::optional<QString> rememberedSerial_;  // the file's
  QString identity_;

  // Days whose journal is checked, and whether it is retired once archived.
  std::map<QDate, bool> checking_;
  std::map<QDate, bool> waitingForIdentity_;
  std::map<QDate, bool> waitingForWriter_;
  std::map<QDate, bool> waitingForArchive_;  // the archive could not be read
  std::map<QDate, int> rounds_;              // rows handed over again this run, per day
  std::set<QDate> fed_;                      // days whose journal was fed this run (fed again on a reopen)
  archive::ArchiveStatus lastLogged_;
};

}  // namespace kestrova::station
