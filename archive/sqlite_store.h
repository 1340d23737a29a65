// The archive in a SQLite file of this machine, in WAL mode: readers never
// wait for the writer, and a transaction either is in the file or is not,
// whatever moment the program is killed at.
//
// Commits are not synced one by one (synchronous=NORMAL): the day journal is
// the measurements' durable front, and a power cut can only cost the archive
// rows that the journal still holds and the station hands over again. The
// writer's store moves the log into the file (a checkpoint, with its sync)
// when the writer is idle, not inside a row's commit; only a log grown past
// 64 MiB without a pause is checkpointed at once.
//
// A damaged file (not a database, not an archive of ours, or damaged content)
// is never deleted or overwritten: a writer's store renames it, with its WAL
// files, to "<name>-damaged-<yyyyMMdd-HHmmss>.sqlite" beside it and starts a
// new archive under the usual name; SetAside() tells the new path. When it
// cannot be renamed the store fails with ArchiveProblem::Damaged.
#pragma once

#include <QString>
#include <memory>

#include "archive/archive_store.h"

namespace kestrova::archive {

// $XDG_DATA_HOME/kestrova/archive.sqlite when XDG_DATA_HOME is an absolute
// path, else $HOME/.local/share/kestrova/archive.sqlite. Empty without a home.
QString DefaultArchivePath();

std::unique_ptr<ArchiveStore> OpenSqliteStore(const QString& path, StoreRole role);

}  // namespace kestrova::archive
