// The journal of the measuring day: every measurement appended as one line
// and made durable (fdatasync) before Append returns, so a power cut, a crash
// or a kill loses at most the measurement in progress.
//
// One file per day, "<yyyy-MM-dd>.journal", in the journal folder
// ($XDG_STATE_HOME/kestrova, normally ~/.local/state/kestrova, mode 0700).
// Nothing is written outside that folder: the folder must be a directory of
// ours (not a link), and a journal is opened without following a link.
//
// A journal is never removed or emptied unless its contents are known: this
// object made it, or was told its contents were read (Adopt). One that holds
// what must be kept is moved aside instead, to a name of its own beside it
// that says why and never replaces another:
//
//   <day>.journal.damaged      lines that could not be read
//   <day>.journal.other-days   rows of other days
//   <day>.journal.unread       never read, and the day's list was cleared
//   <day>.journal.other        a journal of another format
//   <day>.journal.not-a-file   a link, a folder or a device where the journal goes
//
// followed by ".2", ".3", ... when that name is taken.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <map>

#include "formats/journal/journal_entry.h"
#include "formats/journal/journal_files.h"
#include "formats/journal/journal_reader.h"

namespace kestrova::station::journal {

// The journal's file format, as the day journal writes and reads it.
using formats::JournalContents;
using formats::JournalDay;
using formats::JournalEntry;
using formats::JournalFileId;
using formats::JournalLog;
using formats::JournalPath;
using formats::ReadJournal;

// $XDG_STATE_HOME/kestrova when XDG_STATE_HOME is an absolute path, else
// $HOME/.local/state/kestrova. Not created here. Empty without a home.
QString DefaultJournalFolder();

class DayJournal {
 public:
  // `log` empty: the program's log, as warnings. `sync` false leaves out the
  // fdatasync (benchmarks only).
  explicit DayJournal(QString folder, JournalLog log = {}, bool sync = true);
  ~DayJournal();
  DayJournal(const DayJournal&) = delete;
  DayJournal& operator=(const DayJournal&) = delete;

  const QString& Folder() const { return folder_; }

  // Appends `entry` to the journal of `day` (created with its header when
  // missing, the folder too) and waits until it is on the disk. False when it
  // could not be written; the first failure after a success is logged. A
  // write that fails half-way is cut off again, so the next entry starts a
  // line of its own.
  bool Append(const QDate& day, const JournalEntry& entry);

  // Notes in the day's journal that its day files were written at `time`
  // with every row it holds so far (see journal_entry.h): a start on a later
  // day then retires it without writing them again. Nothing is written when
  // the day has no journal. False when the mark could not be written.
  bool MarkFilesWritten(const QDate& day, const QDateTime& time);

  // The day's journal starts again empty (the list was cleared). One whose
  // contents are not known, or that must be kept, is moved aside first.
  bool StartAnew(const QDate& day);

  // Removes the day's journal; its day files have been written. One with
  // damaged lines or rows of other days is moved aside instead. One whose
  // contents are not known (never read: unreadable, a link, changed since it
  // was read) stays where it is: false, with a log line.
  bool Retire(const QDate& day);

  // `contents` was read from the day's journal (ReadJournal) and is now in
  // the caller's hands, so the journal may be retired or started anew.
  void Adopt(const QDate& day, const JournalContents& contents);

 private:
  struct Known {
    JournalFileId file;
    QString keepAs;  // the aside name's reason; empty: may be removed
  };

  bool OpenFor(const QDate& day);
  bool AppendLine(const QDate& day, const QByteArray& line);
  bool Dispose(const QDate& day, bool startAnew);
  void Close();
  bool Fail(const QString& what, const QString& reason);

  QString folder_;
  JournalLog log_;
  bool sync_;
  int folderFd_ = -1;
  int fd_ = -1;
  QDate openDay_;
  bool failing_ = false;
  std::map<QDate, Known> known_;
};

}  // namespace kestrova::station::journal
