#include "formats/journal/journal_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "formats/journal/journal_files.h"
#include "platform/files/checked_file.h"

namespace kestrova::formats {
namespace {

// How much of the file is held at a time.
constexpr size_t kPieceBytes = 256 * 1024;
static_assert(kPieceBytes > 2 * kMaxEntryLineBytes);

// Damaged lines told one by one; the rest in one line at the end.
constexpr int kToldLines = 10;

enum class LineEnd {
  Whole,     // ended by '\n' (not part of the line)
  CutShort,  // the file's last line, without an end
  Overlong,  // longer than kMaxEntryLineBytes; its text is not given
};

// Hands `take` each line of the first `size` bytes of `fd`, holding one piece
// of the file at a time, until `take` returns false. 0, or the errno of a
// read that failed.
template <typename Take>
int ForEachLine(int fd, qint64 size, Take&& take) {
  const std::unique_ptr<char[]> piece(new char[kPieceBytes]);
  size_t held = 0;        // the start of an unfinished line, at the front
  bool overlong = false;  // inside a line too long to be an entry
  qint64 left = size;
  while (left > 0) {
    const size_t want = static_cast<size_t>(std::min<qint64>(left, static_cast<qint64>(kPieceBytes - held)));
    const ssize_t got = ::read(fd, piece.get() + held, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;  // made shorter while it was read
    left -= got;
    const char* const end = piece.get() + held + got;
    const char* start = piece.get();
    const char* scan = start + held;
    while (const char* newline = static_cast<const char*>(std::memchr(scan, '\n', static_cast<size_t>(end - scan)))) {
      const bool goOn = overlong || newline - start > kMaxEntryLineBytes
                            ? take(QByteArrayView(), LineEnd::Overlong)
                            : take(QByteArrayView(start, newline - start), LineEnd::Whole);
      if (!goOn) return 0;
      overlong = false;
      start = scan = newline + 1;
    }
    held = static_cast<size_t>(end - start);
    if (overlong || held > static_cast<size_t>(kMaxEntryLineBytes)) {
      overlong = true;
      held = 0;
    } else {
      std::memmove(piece.get(), start, held);
    }
  }
  if (overlong) {
    take(QByteArrayView(), LineEnd::Overlong);
  } else if (held > 0) {
    take(QByteArrayView(piece.get(), static_cast<qsizetype>(held)), LineEnd::CutShort);
  }
  return 0;
}

}  // namespace

JournalContents ReadJournal(const QString& path, const QDate& day, const JournalLog& log, platform::Links links) {
  JournalContents contents;
  auto unreadable = [&](const QString& why) {
    contents.state = JournalContents::State::Unreadable;
    if (log) log("cannot read the journal " + path + ": " + why + "; it is kept");
    return contents;
  };
  const platform::CheckedFile file(path, links, kMaxJournalBytes, "day's journal");
  if (!file.IsOpen()) return unreadable(file.Reason());
  const int fd = file.Fd();
  struct stat info = file.Info();

  // Lines are about 90 bytes: room for the rows of a day at once, not grown
  // row by row; only a larger file's rows grow it further.
  contents.entries.reserve(static_cast<size_t>(std::min<qint64>(info.st_size / 80, 20000)));
  contents.entryLines.reserve(contents.entries.capacity());

  const QByteArray header = JournalHeaderLine();
  const QByteArrayView headerLine = QByteArrayView(header).chopped(1);
  int lineNumber = 0;
  int told = 0;
  QDate firstOtherDay;
  QByteArray firstLine;  // of a file of another format
  auto skip = [&](const char* why) {
    ++contents.skippedLines;
    if (log && told++ < kToldLines)
      log(QString("the journal %1: line %2 %3; skipped").arg(path).arg(lineNumber).arg(why));
  };
  const int error = ForEachLine(fd, info.st_size, [&](QByteArrayView line, LineEnd end) {
    ++lineNumber;
    // Anything after the mark is something the day files may lack.
    if (lineNumber > 1 && (end != LineEnd::Whole || !line.isEmpty())) contents.filesWritten = false;
    if (lineNumber == 1) {
      if (end == LineEnd::Whole && line == headerLine) return true;
      // A header cut short is a journal that had just been started.
      if (end == LineEnd::CutShort && headerLine.startsWith(line)) return true;
      contents.state = JournalContents::State::OtherVersion;
      firstLine = line.first(std::min<qsizetype>(line.size(), 40)).toByteArray();
      return false;
    }
    switch (end) {
      case LineEnd::Overlong: skip("is longer than any entry"); return true;
      case LineEnd::CutShort:
        contents.cutShort = true;
        skip("was cut short");
        return true;
      case LineEnd::Whole: break;
    }
    if (line.isEmpty()) return true;
    if (auto written = DecodeFilesWrittenMark(line)) {
      contents.filesWritten = true;
      contents.filesWrittenAt = *written;
      return true;
    }
    auto entry = DecodeEntry(line);
    if (!entry) {
      skip("is damaged");
    } else if (!day.isValid() || entry->time.date() == day) {
      contents.entries.push_back(std::move(*entry));
      contents.entryLines.push_back(lineNumber);
    } else {
      if (contents.otherDays.empty()) firstOtherDay = entry->time.date();
      contents.otherDays.push_back(std::move(*entry));
    }
    return true;
  });
  if (error != 0) {
    contents = {};
    return unreadable(SystemReason(error));
  }
  if (contents.state == JournalContents::State::OtherVersion) {
    if (log)
      log("the journal " + path + " is of another format (\"" + QString::fromLatin1(firstLine) + "\"); left as it is");
    return contents;
  }
  contents.file = FileIdOf(info);
  if (log && contents.skippedLines > kToldLines)
    log(QString("the journal %1: %2 more damaged lines skipped").arg(path).arg(contents.skippedLines - kToldLines));
  if (log && !contents.otherDays.empty())
    log(QString("the journal %1 of %2 holds %3 rows of other days (the first of %4); they are kept apart")
            .arg(path, day.toString(Qt::ISODate))
            .arg(contents.otherDays.size())
            .arg(firstOtherDay.toString(Qt::ISODate)));
  return contents;
}

JournalContents ReadJournal(const QString& path, const JournalLog& log, platform::Links links) {
  return ReadJournal(path, JournalDay(QFileInfo(path).fileName()), log, links);
}

}  // namespace kestrova::formats
