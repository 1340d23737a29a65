// Reading a day's journal back. Never fails: whatever can be read is kept,
// and each thing that cannot is told in a log line.
//
// Safe off the window's thread: it touches nothing but the file and the log
// it is given (the log is called on the reading thread).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <vector>

#include "formats/journal/journal_entry.h"
#include "formats/journal/journal_files.h"
#include "platform/files/checked_file.h"

namespace kestrova::formats {

// No journal of a day comes near this (a day at the shortest interval is
// under 2 MB); a larger file is not read.
inline constexpr qint64 kMaxJournalBytes = 64 * 1024 * 1024;

struct JournalContents {
  enum class State {
    Read,          // a journal of this format; `entries` holds its good lines
    Unreadable,    // not read: it could not be opened or read, is a link or
                   // not a regular file, or is larger than any journal
    OtherVersion,  // a journal of another format version, or no journal at all
  };
  State state = State::Read;
  std::vector<JournalEntry> entries;    // the rows of the journal's day, in file order
  std::vector<int> entryLines;          // the line of each of `entries`, counted from 1
  std::vector<JournalEntry> otherDays;  // intact rows whose local date is another day, in file order
  int skippedLines = 0;                 // damaged, torn, overlong or unknown lines left out
  bool cutShort = false;                // the last line has no end (a power cut while it was
                                        // written); counted in `skippedLines`
  JournalFileId file;                   // the file that was read (for DayJournal::Adopt)
  // The journal's last line is a mark that its day files were written with
  // every row above it (at `filesWrittenAt`): they lack nothing it holds.
  bool filesWritten = false;
  QDateTime filesWrittenAt;

  // Lines were lost beyond a last line cut short: the journal is kept.
  bool Damaged() const { return skippedLines > (cutShort ? 1 : 0); }
};

// The entries of the journal at `path`, the journal of `day`: rows dated
// another day go to `otherDays` (one log line for all of them). A torn last
// line (power cut while it was written) and any damaged line are skipped and
// logged, one line each for the first few, then one line for the rest.
//
// The file is opened by the station's rule for files it did not make
// (platform/files/checked_file.h: a regular file, no larger than any
// journal; a link only as `links` allows, never in the journal folder) and
// read in pieces: memory holds the rows read and one piece of the file, and
// a line longer than any entry is skipped without being held whole.
JournalContents ReadJournal(const QString& path, const QDate& day, const JournalLog& log,
                            platform::Links links = platform::Links::NotFollowed);

// The same, for the day the file's name stands for ("<yyyy-MM-dd>.journal");
// for a file of another name every row is in `entries`.
JournalContents ReadJournal(const QString& path, const JournalLog& log,
                            platform::Links links = platform::Links::NotFollowed);

}  // namespace kestrova::formats
