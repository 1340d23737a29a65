// The journal folder's file operations, done without following links: the
// folder opened as a directory of ours, files moved aside without replacing
// another. For the journal's own code.
#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QString>

#include "station/journal/day_journal.h"

namespace kestrova::station::journal {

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

}  // namespace kestrova::station::journal
