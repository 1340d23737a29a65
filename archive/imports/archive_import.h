// Import into the archive: the station's own day files (.txt, .csv, .xls,
// either language) and its day journals (.journal), from files or whole
// folders. Rows are keyed by station and second, so importing the same files
// again adds nothing, and a day file's row meets the journal's row of the
// same measurement.
//
// A line that cannot be read is reported with its file and line and left
// out; a file that cannot be read at all is reported and passed over. Rows of
// a day file at times the clock skipped (the hour lost to summer time) are
// left out with one problem that says so: read in this time zone they would
// be the same instants as the hour after. Each
// file goes into the archive in one transaction. When the archive cannot be
// written the import stops there and says at which file; a file is either
// wholly in or not at all.
//
// Rows imported carry averaging count 0 (the files do not keep it). List
// rows have no UTC offset: they are read in this machine's time zone.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "archive/archive_store.h"

namespace kestrova::archive::imports {

struct ImportProblem {
  QString file;
  int line = 0;  // 0: the file as a whole
  QString what;
};

// After each file.
struct ImportProgress {
  int fileIndex = 0;  // from 1
  int fileCount = 0;
  QString file;
  qsizetype rowsAdded = 0;  // of this file
  qsizetype rowsAlreadyThere = 0;
  qsizetype linesSkipped = 0;
  bool unreadable = false;
};

struct ImportSummary {
  int files = 0;            // files read, wholly or in part
  int filesUnreadable = 0;  // files that could not be read at all
  qint64 rowsAdded = 0;
  qint64 rowsAlreadyThere = 0;
  qint64 linesSkipped = 0;
  std::vector<ImportProblem> problems;
  // False when the import stopped before the last file (the archive failed,
  // or the progress callback asked to stop); `stoppedAt` names the file and
  // the reason. Files before it are in the archive, it and those after not.
  bool completed = true;
  QString stoppedAt;
};

struct ImportCallbacks {
  // After each file; returning false stops the import.
  std::function<bool(const ImportProgress&)> progress;
  // Each problem as it is found.
  std::function<void(const ImportProblem&)> problem;
};

// The files that `paths` name: a file as given; a folder's day files and
// journals (.txt, .csv, .xls, .journal), its subfolders too. All of them in
// the order of the days they are of (named "2024-03-31.journal",
// "31-3-2024.txt"), files of no such name last by name; of one day the
// journal first, so that its exact rows are the ones kept where the day file
// holds the same measurements. A path that does not exist is a problem.
QStringList CollectFiles(const QStringList& paths, std::vector<ImportProblem>* problems);

// Imports every file of CollectFiles(paths) as rows of `station` through
// `store`, which must be open (a writer's store).
ImportSummary Import(ArchiveStore& store, const QString& station, const QStringList& paths,
                     const ImportCallbacks& callbacks = {});

}  // namespace kestrova::archive::imports
