#include "archive/imports/archive_import.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <future>
#include <memory>
#include <optional>
#include <tuple>

#include "archive/imports/local_time.h"
#include "formats/journal/journal_reader.h"
#include "formats/list/list_file_reader.h"
#include "platform/threads/serial_worker.h"

namespace kestrova::archive::imports {
namespace {

const QStringList kFolderPatterns{"*.txt", "*.csv", "*.xls", "*.journal"};

bool IsJournal(const QString& path) { return path.endsWith(QLatin1String(".journal"), Qt::CaseInsensitive); }

// What one file holds, and what could not be read of it.
struct FileRows {
  std::vector<StationRow> rows;
  std::vector<ImportProblem> problems;
  qsizetype linesSkipped = 0;
  bool unreadable = false;
};

FileRows ReadJournalFile(const QString& path, const QString& station) {
  FileRows out;
  // The reader says what it skipped in one line each, naming the line.
  static const QRegularExpression lineNumber(QStringLiteral(R"(line (\d+))"));
  const formats::JournalContents contents = formats::ReadJournal(path, [&](const QString& text) {
    const QRegularExpressionMatch m = lineNumber.match(text);
    out.problems.push_back({path, m.hasMatch() ? m.captured(1).toInt() : 0, text});
  });
  using State = formats::JournalContents::State;
  if (contents.state != State::Read) {
    out.unreadable = true;
    if (out.problems.empty()) out.problems.push_back({path, 0, QStringLiteral("not a journal of this station")});
    return out;
  }
  out.linesSkipped = contents.skippedLines;
  out.rows.reserve(contents.entries.size());
  for (const formats::JournalEntry& entry : contents.entries) {
    measurement::Measurement m;
    m.time = entry.time;
    m.pressure = entry.pressure;
    m.temperature = entry.temperature;
    if (const auto row = ToStoredRow(m)) out.rows.push_back({station, *row});
  }
  return out;
}

FileRows ReadDayFile(const QString& path, const QString& station) {
  FileRows out;
  const formats::ListFileContents contents = formats::ReadListFile(path);
  using State = formats::ListFileContents::State;
  if (contents.state != State::Read) {
    out.unreadable = true;
    // A file of no readable line at all is told once, by its first problem.
    const formats::ListFileProblem first = contents.problems.empty()
                                               ? formats::ListFileProblem{0, QStringLiteral("cannot be read")}
                                               : contents.problems.front();
    QString what = first.what;
    if (contents.state == State::NotAList && first.line > 0)
      what = QStringLiteral("not a list of this station: ") + what;
    out.problems.push_back({path, first.line, what});
    return out;
  }
  for (const formats::ListFileProblem& p : contents.problems) {
    out.problems.push_back({path, p.line, p.what});
    if (p.line > 0) ++out.linesSkipped;
  }
  LocalTimes times;
  std::optional<qint64> previous;
  // Rows at times the clock skipped: taken, they would land on the hour
  // after and be counted as already in the archive without a word.
  int skippedRows = 0, firstSkippedLine = 0;
  QDate skippedDate;
  out.rows.reserve(contents.rows.size());
  for (const formats::ListFileRow& r : contents.rows) {
    const Instant instant = times.Resolve(r.date, r.time, previous);
    if (instant.skipped) {
      if (skippedRows++ == 0) {
        firstSkippedLine = r.line;
        skippedDate = r.date;
      }
      ++out.linesSkipped;
      continue;
    }
    previous = instant.utcMs;
    StoredRow row;
    row.second = FloorDiv(instant.utcMs, 1000);
    row.millisecond = 0;
    row.utcOffset = instant.utcOffset;
    row.pressure = r.pressure;
    row.temperature = r.temperature;
    out.rows.push_back({station, row});
  }
  if (skippedRows > 0) {
    out.problems.push_back(
        {path, firstSkippedLine,
         QStringLiteral("%1 rows from here on are at times the clock skipped when it was put forward on %2 (summer "
                        "time): no such time exists here, so they are left out")
             .arg(skippedRows)
             .arg(skippedDate.toString(Qt::ISODate))});
  }
  return out;
}

// When a file's rows were measured: a journal's name ("2024-03-31.journal"),
// a day file's (day-month-year, "31-3-2024.txt"); none for other names.
std::optional<QDate> DateOfFile(const QString& path) {
  static const QRegularExpression journal(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})\.journal$)"),
                                          QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression day(QStringLiteral(R"(^(\d{1,2})-(\d{1,2})-(\d{4})\.(txt|csv|xls)$)"),
                                      QRegularExpression::CaseInsensitiveOption);
  const QString name = QFileInfo(path).fileName();
  if (const auto m = journal.match(name); m.hasMatch()) {
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (date.isValid()) return date;
  }
  if (const auto m = day.match(name); m.hasMatch()) {
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (date.isValid()) return date;
  }
  return std::nullopt;
}

}  // namespace

QStringList CollectFiles(const QStringList& paths, std::vector<ImportProblem>* problems) {
  QStringList files;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (info.isDir()) {
      QStringList found;
      QDirIterator it(path, kFolderPatterns, QDir::Files | QDir::Readable | QDir::Hidden,
                      QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
      while (it.hasNext()) found.append(it.next());
      files += found;
    } else if (info.exists()) {
      files.append(path);
    } else if (problems) {
      problems->push_back({path, 0, QStringLiteral("no such file or folder")});
    }
  }
  // By the date the files are of, so that the progress runs through the
  // days in order (files of no date after them, by name). Of one day the
  // journal first: its rows are exact, a day file's are rounded and without
  // milliseconds, and of two rows of one second the first stays.
  const auto key = [](const QString& path) {
    const std::optional<QDate> date = DateOfFile(path);
    return std::tuple(!date.has_value(), date.value_or(QDate()).toJulianDay(), !IsJournal(path), path);
  };
  std::stable_sort(files.begin(), files.end(), [&](const QString& a, const QString& b) { return key(a) < key(b); });
  return files;
}

ImportSummary Import(ArchiveStore& store, const QString& station, const QStringList& paths,
                     const ImportCallbacks& callbacks) {
  ImportSummary summary;
  auto report = [&](const ImportProblem& problem) {
    summary.problems.push_back(problem);
    if (callbacks.problem) callbacks.problem(problem);
  };
  std::vector<ImportProblem> missing;
  const QStringList files = CollectFiles(paths, &missing);
  for (const ImportProblem& p : missing) {
    ++summary.filesUnreadable;
    report(p);
  }

  // The next file is read on a worker of its own while this one is written.
  platform::SerialWorker reader("import-read");
  auto readAhead = [&](int i) {
    auto read = std::make_shared<std::promise<FileRows>>();
    std::future<FileRows> rows = read->get_future();
    reader.Post([read, file = files[i], station] {
      read->set_value(IsJournal(file) ? ReadJournalFile(file, station) : ReadDayFile(file, station));
    });
    return rows;
  };
  std::future<FileRows> next;
  if (!files.isEmpty()) next = readAhead(0);
  for (int i = 0; i < files.size(); ++i) {
    const QString& file = files[i];
    const FileRows read = next.get();
    if (i + 1 < files.size()) next = readAhead(i + 1);
    for (const ImportProblem& p : read.problems) report(p);
    ImportProgress progress{i + 1, static_cast<int>(files.size()), file, 0, 0, read.linesSkipped, read.unreadable};
    if (read.unreadable) {
      ++summary.filesUnreadable;
    } else {
      ++summary.files;
      summary.linesSkipped += read.linesSkipped;
      const auto outcome = store.Write(read.rows);
      if (!outcome) {
        summary.completed = false;
        summary.stoppedAt = file + QStringLiteral(": the archive cannot be written: ") + store.Error().detail;
        --summary.files;
        summary.linesSkipped -= read.linesSkipped;
        return summary;
      }
      progress.rowsAdded = outcome->added;
      progress.rowsAlreadyThere = outcome->alreadyThere;
      summary.rowsAdded += outcome->added;
      summary.rowsAlreadyThere += outcome->alreadyThere;
    }
    if (callbacks.progress && !callbacks.progress(progress) && i + 1 < files.size()) {
      summary.completed = false;
      summary.stoppedAt = files[i + 1] + QStringLiteral(": stopped before this file");
      return summary;
    }
  }
  return summary;
}

}  // namespace kestrova::archive::imports
