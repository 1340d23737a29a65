#include "platform/process/detached_command.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace kestrova::platform {

CommandStart StartDetached(const QString& program, const QStringList& arguments) {
  CommandStart result;
  if (program.isEmpty()) {
    result.error = QStringLiteral("no command given");
    return result;
  }
  // Say plainly what is missing rather than leave it to the start's failure.
  const QString found = program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
  if (found.isEmpty() || !QFileInfo(found).isExecutable() || QFileInfo(found).isDir()) {
    result.error = QStringLiteral("%1: no such program, or not executable").arg(program);
    return result;
  }
  QProcess process;
  process.setProgram(found);
  process.setArguments(arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  result.started = process.startDetached(&result.pid);
  if (!result.started) result.error = QStringLiteral("%1: %2").arg(program, process.errorString());
  return result;
}

std::optional<QStringList> SplitCommandLine(QStringView commandLine) {
  QStringList words;
  QString word;
  bool inWord = false;  // a word is open, even an empty one ("")
  for (qsizetype i = 0; i < commandLine.size(); ++i) {
    const QChar c = commandLine[i];
    if (c == u'\\') {
      if (++i == commandLine.size()) return std::nullopt;
      word += commandLine[i];
      inWord = true;
    } else if (c == u'\'' || c == u'"') {
      inWord = true;
      for (++i;; ++i) {
        if (i == commandLine.size()) return std::nullopt;
        QChar q = commandLine[i];
        if (q == c) break;
        if (c == u'"' && q == u'\\' && i + 1 < commandLine.size() &&
            (commandLine[i + 1] == u'"' || commandLine[i + 1] == u'\\')) {
          q = commandLine[++i];
        }
        word += q;
      }
    } else if (c.isSpace()) {
      if (inWord) words.append(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.append(word);
  return words;
}

CommandStart StartCommandLine(const QString& commandLine, const QStringList& values) {
  std::optional<QStringList> split = SplitCommandLine(commandLine);
  if (!split || split->isEmpty()) {
    CommandStart result;
    result.error = split ? QStringLiteral("no command given") : QStringLiteral("unbalanced quote in the command");
    return result;
  }
  QStringList words = *split;
  const QString program = words.takeFirst();
  return StartDetached(program, words + values);
}

}  // namespace kestrova::platform
