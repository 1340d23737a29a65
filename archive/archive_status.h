// What can keep the archive from being written or read, and the status the
// writer reports: archiving, or failing with a reason.
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>

namespace kestrova::archive {

enum class ArchiveProblem {
  None,
  CannotOpen,    // the folder or the file cannot be made or opened
  ReadOnly,      // the folder or the file may not be written
  DiskFull,      // no room left on the disk (or on the server)
  Locked,        // another program holds the file
  Damaged,       // not an archive, or an archive whose content is damaged
  NewerVersion,  // made by a newer version of the station; left alone
  Unreachable,   // the database server does not answer
  Refused,       // the server refused the login or the statement
  Failed,        // anything else
};

// A store's failure: the kind, and the system's or the server's own words.
struct StoreError {
  ArchiveProblem problem = ArchiveProblem::None;
  QString detail;

  friend bool operator==(const StoreError&, const StoreError&) = default;
};

struct ArchiveStatus {
  ArchiveProblem problem = ArchiveProblem::None;  // None: rows are being archived
  QString detail;                                 // the failure in the system's words
  qsizetype pending = 0;                          // rows handed over, not yet in the archive
  qsizetype refused = 0;                          // rows not taken, the queue being full, since the writer started
  QString setAside;  // a damaged file set aside during this run (its new path); empty when none

  bool Ok() const { return problem == ArchiveProblem::None; }
  friend bool operator==(const ArchiveStatus&, const ArchiveStatus&) = default;
};

// "CannotOpen", "DiskFull", ...: for log lines and test messages.
QString ProblemName(ArchiveProblem problem);

// The status for the user in the current language: what is wrong, the
// system's words in brackets, the rows waiting, and a damaged file set aside.
QString StatusText(const ArchiveStatus& status);
// The same in the language of that name ("English", "Nederlands"): stderr
// lines are in English whatever the windows show.
QString StatusText(const ArchiveStatus& status, QStringView languageName);

}  // namespace kestrova::archive

Q_DECLARE_METATYPE(kestrova::archive::ArchiveStatus)
