// Reading a day's journal back. Never fails: whatever can be read is kept,
// and each thing that cannot is told in one log line.
#pragma once

#include <QDate>
#include <QString>
#include <vector>

#include "station/journal/day_journal.h"
#include "station/journal/journal_entry.h"

namespace kestrova::station::journal {

struct JournalContents {
  enum class State {
    Read,          // a journal of this format; `entries` holds its good lines
    Unreadable,    // the file could not be opened or read
    OtherVersion,  // a journal of another format version, or no journal at all
  };
  State state = State::Read;
  std::vector<JournalEntry> entries;
  int skippedLines = 0;  // damaged, torn or unknown lines left out
};

// The entries of the journal at `path`. A torn last line (power cut while it
// was written) and any damaged line are skipped and logged, one line each.
JournalContents ReadJournal(const QString& path, const JournalLog& log);

}  // namespace kestrova::station::journal
