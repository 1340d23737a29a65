#include "archive/command/archive_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileDevice>

#include "archive/archive_reader.h"
#include "archive/csv_export.h"
#include "archive/imports/archive_import.h"
#include "platform/files/atomic_file_writer.h"

namespace kestrova::archive::command {
namespace {

// Problems told per file at most; the summary counts them all.
constexpr int kProblemsShownPerFile = 20;
constexpr qint64 kLongestStep = 100LL * 366 * 86400;

const char kImportUsage[] = "usage: kestrova --import [--station NAME] PATH...\n";
const char kExportUsage[] =
    "usage: kestrova --export --from YYYY-MM-DD --to YYYY-MM-DD [--step SECONDS] [--station NAME] FILE\n";

void Print(QIODevice& device, const QString& text) {
  device.write(text.toUtf8());
  // A terminal or pipe shows progress as it comes.
  if (auto* file = qobject_cast<QFileDevice*>(&device)) file->flush();
}

int UsageError(QIODevice& err, const QString& what, const char* usage) {
  Print(err, QStringLiteral("kestrova: ") + what + u'\n' + QString::fromLatin1(usage));
  return kExitUsage;
}

QString ProblemLine(const imports::ImportProblem& p) {
  return QStringLiteral("kestrova: ") + p.file + (p.line > 0 ? u':' + QString::number(p.line) : QString()) +
         QStringLiteral(": ") + p.what + u'\n';
}

// The value after an option: "--step 60" or "--step=60".
std::optional<QString> OptionValue(const QStringList& arguments, int& i, const QString& name) {
  const QString& a = arguments[i];
  if (a == name) {
    if (i + 1 >= arguments.size()) return std::nullopt;
    return arguments[++i];
  }
  return a.mid(name.size() + 1);
}

// `path` is the program's own standard output (/dev/stdout, /dev/fd/1, or
// the file it was sent to): written there as "-" is, not opened again.
bool IsStandardOutput(const QString& path) {
  struct stat named {
  }, output{};
  return ::stat(QFile::encodeName(path).constData(), &named) == 0 && ::fstat(STDOUT_FILENO, &output) == 0 &&
         named.st_dev == output.st_dev && named.st_ino == output.st_ino;
}

bool IsOption(const QString& argument, const QString& name) {
  return argument == name || argument.startsWith(name + u'=');
}

}  // namespace

std::optional<int> RunArchiveCommand(const QStringList& arguments, const CommandContext& context, QIODevice& out,
                                     QIODevice& err) {
  for (int i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == QLatin1String("--import")) return RunImport(arguments.mid(i + 1), context, out, err);
    if (arguments[i] == QLatin1String("--export")) return RunExport(arguments.mid(i + 1), context, out, err);
  }
  return std::nullopt;
}

int RunImport(const QStringList& arguments, const CommandContext& context, QIODevice& out, QIODevice& err) {
  QString station = context.station;
  QStringList paths;
  bool optionsDone = false;
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (!optionsDone && a == QLatin1String("--")) {
      optionsDone = true;
    } else if (!optionsDone && IsOption(a, QStringLiteral("--station"))) {
      const auto value = OptionValue(arguments, i, QStringLiteral("--station"));
      if (!value || value->trimmed().isEmpty())
        return UsageError(err, QStringLiteral("--station wants a name"), kImportUsage);
      station = value->trimmed();
    } else if (!optionsDone && a.startsWith(QLatin1String("--"))) {
      return UsageError(err, QStringLiteral("unknown option ") + a, kImportUsage);
    } else {
      paths.append(a);
    }
  }
  if (paths.isEmpty()) return UsageError(err, QStringLiteral("no file or folder to import"), kImportUsage);
  if (station.isEmpty()) return UsageError(err, QStringLiteral("no station name (--station NAME)"), kImportUsage);

  const std::unique_ptr<ArchiveStore> store = context.openArchive(StoreRole::Writer);
  if (!store->Open()) {
    Print(err, QStringLiteral("kestrova: the archive cannot be opened: ") + store->Error().detail + u'\n');
    return kExitFailed;
  }
  if (!store->SetAside().isEmpty()) {
    Print(err, QStringLiteral("kestrova: the archive was damaged; it is kept as ") + store->SetAside() +
                   QStringLiteral(" and a new one was started\n"));
  }

  QString currentFile;
  int shownForFile = 0;
  imports::ImportCallbacks callbacks;
  callbacks.problem = [&](const imports::ImportProblem& p) {
    if (p.file != currentFile) {
      currentFile = p.file;
      shownForFile = 0;
    }
    if (++shownForFile <= kProblemsShownPerFile)
      Print(err, ProblemLine(p));
    else if (shownForFile == kProblemsShownPerFile + 1)
      Print(err, QStringLiteral("kestrova: %1: more lines skipped\n").arg(p.file));
  };
  callbacks.progress = [&](const imports::ImportProgress& p) {
    const QString outcome = p.unreadable ? QStringLiteral("could not be read")
                                         : QStringLiteral("%1 added, %2 already in the archive, %3 lines skipped")
                                               .arg(p.rowsAdded)
                                               .arg(p.rowsAlreadyThere)
                                               .arg(p.linesSkipped);
    Print(out, QStringLiteral("[%1/%2] %3: %4\n").arg(p.fileIndex).arg(p.fileCount).arg(p.file, outcome));
    return true;
  };
  const imports::ImportSummary summary = imports::Import(*store, station, paths, callbacks);

  Print(out, QStringLiteral("Station: %1\nFiles read: %2\nFiles that could not be read: %3\n"
                            "Rows added: %4\nRows already in the archive: %5\nLines skipped: %6\n")
                 .arg(station)
                 .arg(summary.files)
                 .arg(summary.filesUnreadable)
                 .arg(summary.rowsAdded)
                 .arg(summary.rowsAlreadyThere)
                 .arg(summary.linesSkipped));
  if (!summary.completed) {
    Print(err, QStringLiteral("kestrova: the import stopped at ") + summary.stoppedAt + u'\n');
    return kExitFailed;
  }
  return summary.filesUnreadable > 0 ? kExitFailed : kExitOk;
}

int RunExport(const QStringList& arguments, const CommandContext& context, QIODevice& out, QIODevice& err) {
  QString station = context.station;
  QDate from, to;
  qint64 step = 0;
  QString file;
  bool haveFile = false;
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (IsOption(a, QStringLiteral("--from")) || IsOption(a, QStringLiteral("--to"))) {
      const QString name = a.startsWith(QLatin1String("--from")) ? QStringLiteral("--from") : QStringLiteral("--to");
      const auto value = OptionValue(arguments, i, name);
      const QDate date = value ? QDate::fromString(*value, QStringLiteral("yyyy-MM-dd")) : QDate();
      if (!date.isValid()) return UsageError(err, name + QStringLiteral(" wants a date YYYY-MM-DD"), kExportUsage);
      (name == QLatin1String("--from") ? from : to) = date;
    } else if (IsOption(a, QStringLiteral("--step"))) {
      const auto value = OptionValue(arguments, i, QStringLiteral("--step"));
      bool ok = false;
      step = value ? value->toLongLong(&ok) : 0;
      if (!ok || step < 1 || step > kLongestStep)
        return UsageError(err, QStringLiteral("--step wants a whole number of seconds from 1"), kExportUsage);
    } else if (IsOption(a, QStringLiteral("--station"))) {
      const auto value = OptionValue(arguments, i, QStringLiteral("--station"));
      if (!value || value->trimmed().isEmpty())
        return UsageError(err, QStringLiteral("--station wants a name"), kExportUsage);
      station = value->trimmed();
    } else if (a.startsWith(QLatin1String("--"))) {
      return UsageError(err, QStringLiteral("unknown option ") + a, kExportUsage);
    } else if (haveFile) {
      return UsageError(err, QStringLiteral("one file only"), kExportUsage);
    } else {
      file = a;
      haveFile = true;
    }
  }
  if (!from.isValid() || !to.isValid())
    return UsageError(err, QStringLiteral("--from and --to are needed"), kExportUsage);
  if (to < from) return UsageError(err, QStringLiteral("--to is before --from"), kExportUsage);
  if (!haveFile || file.isEmpty())
    return UsageError(err, QStringLiteral("no file to export to (\"-\": standard output)"), kExportUsage);

  ArchiveReader reader(context.openArchive);
  const auto stations = reader.Stations();
  if (!stations) {
    Print(err, QStringLiteral("kestrova: the archive cannot be read: ") + reader.Error().detail + u'\n');
    return kExitFailed;
  }
  if (station.isEmpty() && stations->size() == 1) station = stations->front();
  if (!stations->contains(station)) {
    // Nothing is written: an empty file would look like a station that
    // measured nothing.
    Print(err, QStringLiteral("kestrova: the archive has no rows of station \"%1\"; it holds: %2\n")
                   .arg(station,
                        stations->isEmpty() ? QStringLiteral("nothing yet") : stations->join(QStringLiteral(", "))));
    return kExitFailed;
  }

  const TimeRange range = LocalDays(from, to);
  QString error;
  bool ok = false;
  if (file == QLatin1String("-") || IsStandardOutput(file)) {
    ok = ExportCsv(reader, station, range, step, out, &error);
  } else {
    // The user named the file: a link leads to it, a FIFO or a device is
    // written as a stream and stays what it is.
    QString writeError;
    ok = platform::WriteNamedFile(
        file, [&](QIODevice& device) { return ExportCsv(reader, station, range, step, device, &error); }, &writeError);
    // Unless the archive failed, the file did: told by its name.
    if (!ok && (error.isEmpty() || reader.Error().problem == ArchiveProblem::None))
      error = QStringLiteral("cannot write ") + file + QStringLiteral(": ") + writeError;
  }
  if (!ok) {
    Print(err, QStringLiteral("kestrova: ") + error + u'\n');
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace kestrova::archive::command
