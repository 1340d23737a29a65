// What a start (or a midnight) does with the journals it finds.
//
//   - the journal of `today`: its entries are handed back, to rebuild the
//     day's list and graphs; the journal stays and is appended to;
//   - the journal of any other day (the station stopped before it could
//     close that day): its day files are written from its entries through
//     `writeDayFiles`, and the journal is removed only when that succeeded.
//     A journal whose files could not be written is kept, and tried again at
//     the next start and the next midnight.
//
// A journal of another format is left alone; an unreadable one is kept.
// Nothing here fails the start: each problem is one log line.
#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <vector>

#include "station/journal/day_journal.h"
#include "station/journal/journal_entry.h"

namespace kestrova::station::journal {

// Writes the day files (list and graph pictures) of `day` from `entries`;
// true when all of them were written.
using WriteDayFiles = std::function<bool(const QDate& day, const std::vector<JournalEntry>& entries)>;

// The entries of `today`'s journal (empty when there is none). Every other
// day's journal in `folder` is closed as above, oldest first.
std::vector<JournalEntry> RecoverJournals(DayJournal& journal, const QDate& today,
                                          const WriteDayFiles& writeDayFiles, const JournalLog& log);

}  // namespace kestrova::station::journal
