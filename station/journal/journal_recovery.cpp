#include "station/journal/journal_recovery.h"

#include <QDir>

#include "station/journal/journal_reader.h"

namespace kestrova::station::journal {

std::vector<JournalEntry> RecoverJournals(DayJournal& journal, const QDate& today,
                                          const WriteDayFiles& writeDayFiles, const JournalLog& log) {
  std::vector<JournalEntry> todays;
  const QString folder = journal.Folder();
  if (folder.isEmpty()) return todays;
  // ISO dates in the names: name order is day order.
  const QStringList names = QDir(folder).entryList({"*.journal"}, QDir::Files, QDir::Name);
  for (const QString& name : names) {
    const QDate day = JournalDay(name);
    if (!day.isValid()) continue;
    const QString path = folder + "/" + name;
    JournalContents contents = ReadJournal(path, log);
    if (day == today) {
      todays = std::move(contents.entries);
      continue;
    }
    if (contents.state != JournalContents::State::Read) continue;  // kept; told by the reader
    // A journal without a single measurement has nothing a day file lacks:
    // writing would only replace that day's files with an empty list.
    if (!contents.entries.empty() && !writeDayFiles(day, contents.entries)) {
      if (log)
        log("the day files of " + day.toString(Qt::ISODate) + " could not be written; its journal " + path +
            " is kept and tried again at the next start and at midnight");
      continue;
    }
    journal.Retire(day);
  }
  return todays;
}

}  // namespace kestrova::station::journal
