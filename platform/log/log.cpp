#include "platform/log/log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace kestrova::platform {
namespace {

std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

LogSink& Sink() {
  static LogSink sink;
  return sink;
}

void WriteAll(const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= size_t(n);
  }
}

}  // namespace

bool StderrIsJournal() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  if (stream == nullptr) return false;
  unsigned long long device = 0, inode = 0;
  if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
  struct stat s {};
  if (::fstat(STDERR_FILENO, &s) != 0) return false;
  return static_cast<unsigned long long>(s.st_dev) == device && static_cast<unsigned long long>(s.st_ino) == inode;
}

std::string LogText(LogPriority priority, std::string_view line, bool journal) {
  std::string text;
  text.reserve(line.size() + 16);
  if (journal) {
    text += '<';
    text += char('0' + static_cast<int>(priority));
    text += '>';
  }
  text += "kestrova: ";
  text += line;
  text += '\n';
  return text;
}

void Log(LogPriority priority, std::string_view line) {
  // Held while writing: lines of several threads never mix.
  std::lock_guard lock(SinkMutex());
  if (const LogSink& sink = Sink()) return sink(priority, line);
  WriteAll(LogText(priority, line, StderrIsJournal()));
}

LogSink SetLogSink(LogSink sink) {
  std::lock_guard lock(SinkMutex());
  LogSink before = std::move(Sink());
  Sink() = std::move(sink);
  return before;
}

}  // namespace kestrova::platform
