// What a start (or a midnight) does with the journals it finds.
//
//   - the journal of `today`: its rows are handed back, to rebuild the day's
//     list and graphs; the journal stays and is appended to;
//   - the journal of an earlier day (the station stopped before it could
//     close that day): its day files are written from its rows through
//     `writeDayFiles`, and only then the journal is retired: removed, or
//     moved aside when it had damaged lines or rows of other days (see
//     DayJournal). A journal whose files could not be written is kept, and
//     tried again at the next start and the next midnight. A journal of an
//     earlier day whose lines were all damaged gets no files and is moved
//     aside; one that ends in the mark that its day files were written with
//     all its rows (DayJournal::MarkFilesWritten) gets no files either: they
//     are complete, and stay as they were made;
//   - the journal of a later day (the clock was set back) is left for its day.
//
// A journal of another format is left alone; one that could not be read (a
// link, not a file, no permission, too large) is kept where it is. Nothing
// here fails the start: each problem is one log line.
//
// Rows dated another day than their journal's are never put into the day's
// rows; they are handed back apart, for the caller to give to their own day
// (DayJournal::Append to that day's journal) or to leave: they stay on disk
// in their journal either way (today's journal, or the earlier day's journal
// moved aside as "<day>.journal.other-days"). An earlier day's rows of other
// days are handed back once, when its journal is retired; today's at every
// reading of today's journal.
//
// Reading and settling are two steps, so the reading (long for a large
// journal) can run off the window's thread: ReadJournals touches nothing but
// the files and the log; SettleJournals runs where the DayJournal and the day
// files' writer live.
#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <vector>

#include "formats/journal/journal_entry.h"
#include "formats/journal/journal_reader.h"
#include "station/journal/day_journal.h"

namespace kestrova::station::journal {

// Writes the day files (list and graph pictures) of `day` from `entries`;
// true when all of them were written.
using WriteDayFiles = std::function<bool(const QDate& day, const std::vector<JournalEntry>& entries)>;

// Asked before an earlier day's journal whose files were written is retired:
// false keeps it where it is (the caller retires it later, for example once
// its rows are in the archive). Empty: retired at once.
using MayRetire = std::function<bool(const QDate& day)>;

// One journal found in the folder, read.
struct FoundJournal {
  QDate day;
  QString path;
  JournalContents contents;
};

// Every "<day>.journal" in `folder` up to `today`, read, oldest first. Later
// days' journals are not read (one log line each). Safe on any thread.
std::vector<FoundJournal> ReadJournals(const QString& folder, const QDate& today, const JournalLog& log);

struct SettledJournals {
  std::vector<JournalEntry> today;      // the rows of today's journal dated today
  std::vector<JournalEntry> otherDays;  // rows found in the journal of another day, oldest journal first
};

// Settles what ReadJournals found, as above.
SettledJournals SettleJournals(DayJournal& journal, const QDate& today, std::vector<FoundJournal> found,
                               const WriteDayFiles& writeDayFiles, const JournalLog& log,
                               const MayRetire& mayRetire = {});

// Both steps at once. The rows of today's journal dated today (empty when
// there is none); rows of other days go to `otherDays` when given.
std::vector<JournalEntry> RecoverJournals(DayJournal& journal, const QDate& today, const WriteDayFiles& writeDayFiles,
                                          const JournalLog& log, std::vector<JournalEntry>* otherDays = nullptr,
                                          const MayRetire& mayRetire = {});

}  // namespace kestrova::station::journal
