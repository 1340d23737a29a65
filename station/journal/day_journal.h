// The journal of the measuring day: every measurement appended as one line
// and made durable (fdatasync) before Append returns, so a power cut, a crash
// or a kill loses at most the measurement in progress.
//
// One file per day, "<yyyy-MM-dd>.journal", in the journal folder
// ($XDG_STATE_HOME/kestrova, normally ~/.local/state/kestrova, mode 0700).
#pragma once

#include <QDate>
#include <QString>
#include <functional>

#include "station/journal/journal_entry.h"

namespace kestrova::station::journal {

// Where the journal's complaints go: one line each. The default writes
// "kestrova: <text>" to stderr.
using JournalLog = std::function<void(const QString& line)>;
JournalLog StderrLog();

// $XDG_STATE_HOME/kestrova when XDG_STATE_HOME is an absolute path, else
// $HOME/.local/state/kestrova. Not created here. Empty without a home.
QString DefaultJournalFolder();

// "<folder>/<yyyy-MM-dd>.journal".
QString JournalPath(const QString& folder, const QDate& day);
// The day a journal file name stands for; invalid for any other name.
QDate JournalDay(const QString& fileName);

class DayJournal {
 public:
  // `sync` false leaves out the fdatasync (benchmarks only).
  explicit DayJournal(QString folder, JournalLog log = StderrLog(), bool sync = true);
  ~DayJournal();
  DayJournal(const DayJournal&) = delete;
  DayJournal& operator=(const DayJournal&) = delete;

  const QString& Folder() const { return folder_; }

  // Appends `entry` to the journal of `day` (created with its header when
  // missing, the folder too) and waits until it is on the disk. False when it
  // could not be written; the first failure after a success is logged.
  bool Append(const QDate& day, const JournalEntry& entry);

  // The day's journal starts again empty (the list was cleared).
  bool StartAnew(const QDate& day);

  // Removes the day's journal; its day files have been written.
  bool Retire(const QDate& day);

 private:
  bool OpenFor(const QDate& day, bool truncate);
  void Close();
  bool Fail(const QString& what);

  QString folder_;
  JournalLog log_;
  bool sync_;
  int fd_ = -1;
  QDate openDay_;
  bool failing_ = false;
};

}  // namespace kestrova::station::journal
