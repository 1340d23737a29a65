#include "station/journal/journal_reader.h"

#include <QFile>

namespace kestrova::station::journal {

JournalContents ReadJournal(const QString& path, const JournalLog& log) {
  JournalContents contents;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    contents.state = JournalContents::State::Unreadable;
    if (log) log("cannot read the journal " + path + ": " + file.errorString());
    return contents;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    contents.state = JournalContents::State::Unreadable;
    if (log) log("cannot read the journal " + path + ": " + file.errorString());
    return contents;
  }

  const QByteArray header = JournalHeaderLine();
  if (!bytes.startsWith(header)) {
    // A header cut short is a journal that had just been started.
    if (header.startsWith(bytes)) return contents;
    contents.state = JournalContents::State::OtherVersion;
    const QByteArray first = bytes.left(bytes.indexOf('\n')).left(40);
    if (log) log("the journal " + path + " is of another format (\"" + QString::fromLatin1(first) + "\"); left as it is");
    return contents;
  }

  contents.entries.reserve(static_cast<size_t>(bytes.size() / 64));
  qsizetype at = header.size();
  int lineNumber = 1;
  while (at < bytes.size()) {
    ++lineNumber;
    const qsizetype end = bytes.indexOf('\n', at);
    const bool torn = end < 0;
    const QByteArrayView line = QByteArrayView(bytes).sliced(at, (torn ? bytes.size() : end) - at);
    at = torn ? bytes.size() : end + 1;
    if (line.isEmpty()) continue;
    if (!torn) {
      if (auto entry = DecodeEntry(line)) {
        contents.entries.push_back(std::move(*entry));
        continue;
      }
    }
    ++contents.skippedLines;
    if (log) {
      log(QString("the journal %1: line %2 %3; skipped")
              .arg(path)
              .arg(lineNumber)
              .arg(torn ? "was cut short" : "is damaged"));
    }
  }
  return contents;
}

}  // namespace kestrova::station::journal
