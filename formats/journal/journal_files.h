// The journal's files: their names ("<yyyy-MM-dd>.journal"), which file a
// journal is, and the folder's file operations, done without following
// links: the folder opened as a directory of ours, files moved aside without
// replacing another. For the journal's writer and readers.
#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QDate>
#include <QString>
#include <functional>

namespace kestrova::formats {

// Where a journal's complaints go: one line each.
using JournalLog = std::function<void(const QString& line)>;

// "<folder>/<yyyy-MM-dd>.journal".
QString JournalPath(const QString& folder, const QDate& day);
// The day a journal file name stands for; invalid for any other name.
QDate JournalDay(const QString& fileName);
// "<yyyy-MM-dd>.journal".
QByteArray JournalName(const QDate& day);

// Which file a journal is: the same name may later be another file.
struct JournalFileId {
  quint64 device = 0;
  quint64 inode = 0;
  bool IsValid() const { return inode != 0; }
  friend bool operator==(const JournalFileId&, const JournalFileId&) = default;
};

// The system's text for an errno value.
QString SystemReason(int error);

JournalFileId FileIdOf(const struct stat& info);

// The journal folder, opened without following a link (a descriptor of the
// directory, or -1 with `why` filled). With `create`, a missing folder is made
// with mode 0700 (its parents as usual); one that is ours is closed to others.
// One that is a link, not a directory or not ours is not used.
int OpenJournalFolder(const QString& folder, bool create, QString* why);

// Renames `name` in the folder to "<name>.<reason>", or "<name>.<reason>.2",
// ".3", ... when that is taken: never over another file. The new name, or an
// empty one with `why` filled.
QByteArray MoveAside(int folderFd, const QByteArray& name, const char* reason, QString* why);

// Makes the names in the folder durable.
void SyncFolder(int folderFd);

}  // namespace kestrova::formats
