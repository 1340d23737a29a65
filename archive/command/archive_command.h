// The archive's halves of the command line, run without a window:
//
//   kestrova --import [--station NAME] PATH...
//       day files (.txt, .csv, .xls) and journals, or folders of them; prints
//       each file's outcome and a summary to `out`, each problem to `err`.
//       Exit status 0; 1 when a file could not be read or the archive could
//       not be written; 2 for a usage error.
//
//   kestrova --export --from YYYY-MM-DD --to YYYY-MM-DD [--step SECONDS]
//                     [--station NAME] FILE
//       the local days from..to (both included) as CSV: raw rows, or buckets
//       of SECONDS; FILE "-" (or /dev/stdout) is standard output (`out`). A
//       file is written whole or not at all; a link named is followed, and a
//       FIFO or a character device is written as a stream, never replaced.
//       Exit status 0; 1 when the archive could not be read, holds no rows
//       of the station (the message names the stations it holds) or the file
//       could not be written; 2 for a usage error.
//
// The messages are in English, like the station's other command-line output.
#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <optional>

#include "archive/archive_store.h"

namespace kestrova::archive::command {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct CommandContext {
  StoreFactory openArchive;  // the archive the settings name
  QString station;           // the station's identity (StationIdentity), unless --station says otherwise
};

// Runs the import or the export when `arguments` (the program's arguments
// without its name) hold "--import" or "--export": what follows it is the
// command's. nullopt when they hold neither (the station starts as usual).
std::optional<int> RunArchiveCommand(const QStringList& arguments, const CommandContext& context, QIODevice& out,
                                     QIODevice& err);

// The two commands, given the arguments after "--import" or "--export".
int RunImport(const QStringList& arguments, const CommandContext& context, QIODevice& out, QIODevice& err);
int RunExport(const QStringList& arguments, const CommandContext& context, QIODevice& out, QIODevice& err);

}  // namespace kestrova::archive::command
