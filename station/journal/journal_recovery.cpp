#include "station/journal/journal_recovery.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>

namespace kestrova::station::journal {

std::vector<FoundJournal> ReadJournals(const QString& folder, const QDate& today, const JournalLog& log) {
  std::vector<FoundJournal> found;
  if (folder.isEmpty()) return found;
  struct stat info {};
  if (::lstat(QFile::encodeName(folder).constData(), &info) != 0) return found;  // no journal yet
  if (!S_ISDIR(info.st_mode)) {
    if (log) log("the journal folder " + folder + " is not a folder (or a link to one); no journal is read");
    return found;
  }
  // Links and whatever else bears a journal's name are listed too: the reader
  // tells why it does not read them. ISO dates in the names: name order is
  // day order.
  const QStringList names =
      QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& name : names) {
    const QDate day = JournalDay(name);
    if (!day.isValid()) continue;
    const QString path = folder + "/" + name;
    if (day > today) {
      if (log) log("the journal " + path + " is of a later day; left for that day");
      continue;
    }
    found.push_back({day, path, ReadJournal(path, day, log)});
  }
  return found;
}

SettledJournals SettleJournals(DayJournal& journal, const QDate& today, std::vector<FoundJournal> found,
                               const WriteDayFiles& writeDayFiles, const JournalLog& log, const MayRetire& mayRetire) {
  SettledJournals settled;
  for (FoundJournal& f : found) {
    JournalContents& contents = f.contents;
    journal.Adopt(f.day, contents);
    if (contents.state != JournalContents::State::Read) continue;  // kept; told by the reader
    if (f.day == today) {
      settled.today = std::move(contents.entries);
      for (JournalEntry& e : contents.otherDays) settled.otherDays.push_back(std::move(e));
      continue;
    }
    if (f.day > today) continue;  // its day is still to come
    // A journal without a single row of its day has nothing a day file lacks:
    // writing would only replace that day's files with an empty list. One
    // whose files were written with all its rows (the station closed that
    // day and was not started again before it ended) is not written again:
    // the files stay as they were made, in that day's settings.
    if (contents.filesWritten && log) {
      log("the day files of " + f.day.toString(Qt::ISODate) + " were written with every row of its journal at " +
          contents.filesWrittenAt.toString(Qt::ISODate) + "; they are not written again");
    }
    if (!contents.entries.empty() && !contents.filesWritten && !writeDayFiles(f.day, contents.entries)) {
      if (log)
        log("the day files of " + f.day.toString(Qt::ISODate) + " could not be written; its journal " + f.path +
            " is kept and tried again at the next start and at midnight");
      continue;
    }
    if (mayRetire && !mayRetire(f.day)) continue;  // retired later by the caller
    if (!journal.Retire(f.day)) continue;          // kept, with its rows of other days
    for (JournalEntry& e : contents.otherDays) settled.otherDays.push_back(std::move(e));
  }
  return settled;
}

std::vector<JournalEntry> RecoverJournals(DayJournal& journal, const QDate& today, const WriteDayFiles& writeDayFiles,
                                          const JournalLog& log, std::vector<JournalEntry>* otherDays,
                                          const MayRetire& mayRetire) {
  SettledJournals settled =
      SettleJournals(journal, today, ReadJournals(journal.Folder(), today, log), writeDayFiles, log, mayRetire);
  if (otherDays) *otherDays = std::move(settled.otherDays);
  return std::move(settled.today);
}

}  // namespace kestrova::station::journal
