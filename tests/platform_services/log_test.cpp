// The program's log: the line as it reaches standard error, with the
// journal's priority only when standard error is the journal's stream, and
// a sink that takes the lines instead.
#include "platform/log/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "env_guard.h"

using kestrova::platform::Log;
using kestrova::platform::LogPriority;
using kestrova::platform::SetLogSink;

namespace {

// Standard error into a file while it lives; the journal's stream names it
// or another file.
class StderrFile {
 public:
  explicit StderrFile(const QString& path) : path_(path) {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "w");
    ::dup2(::fileno(file), STDERR_FILENO);
    std::fclose(file);
  }
  ~StderrFile() { Release(); }
  QByteArray DeviceAndInode() const {
    struct stat s {};
    ::fstat(STDERR_FILENO, &s);
    return QByteArray::number(qulonglong(s.st_dev)) + ':' + QByteArray::number(qulonglong(s.st_ino));
  }
  QByteArray Bytes() {
    Release();
    QFile file(path_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

 private:
  void Release() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  QString path_;
  int saved_ = -1;
};

}  // namespace

TEST(Log, TheJournalsPriorityOnlyWhenStderrIsTheJournal) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    enum { Unset, ThisStream, OtherStream, Garbled } journal;
    QByteArray expected;
  };
  for (const Case& c :
       {Case{"no journal", Case::Unset, "kestrova: sensor lost\nkestrova: Kestrova starts\n"},
        Case{"the journal", Case::ThisStream, "<4>kestrova: sensor lost\n<6>kestrova: Kestrova starts\n"},
        // A child of a service whose stderr was moved elsewhere.
        Case{"another stream", Case::OtherStream, "kestrova: sensor lost\nkestrova: Kestrova starts\n"},
        Case{"garbled", Case::Garbled, "kestrova: sensor lost\nkestrova: Kestrova starts\n"}}) {
    SCOPED_TRACE(c.name);
    EnvGuard env;
    StderrFile err(dir.filePath(c.name));
    switch (c.journal) {
      case Case::Unset: env.Unset("JOURNAL_STREAM"); break;
      case Case::ThisStream: env.Set("JOURNAL_STREAM", err.DeviceAndInode()); break;
      case Case::OtherStream: env.Set("JOURNAL_STREAM", err.DeviceAndInode() + "1"); break;
      case Case::Garbled: env.Set("JOURNAL_STREAM", "journal"); break;
    }
    Log(LogPriority::Warning, "sensor lost");
    Log(LogPriority::Info, QStringLiteral("Kestrova starts"));
    EXPECT_EQ(err.Bytes(), c.expected);
  }
}

TEST(Log, ASinkTakesTheLinesAndLinesOfThreadsDoNotMix) {
  std::vector<std::pair<LogPriority, std::string>> taken;
  SetLogSink([&](LogPriority p, std::string_view line) { taken.emplace_back(p, std::string(line)); });
  Log(LogPriority::Error, QString::fromUtf8("the archive: cannot open \u00e9t\u00e9"));
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].first, LogPriority::Error);
  EXPECT_EQ(taken[0].second, "the archive: cannot open \u00e9t\u00e9");
  SetLogSink({});

  // Back on standard error, four threads at once: every line whole.
  QTemporaryDir dir;
  StderrFile err(dir.filePath("threads"));
  const std::string line(300, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) Log(LogPriority::Notice, line);
    });
  for (std::thread& t : threads) t.join();
  const QList<QByteArray> lines = err.Bytes().split('\n');
  ASSERT_EQ(lines.size(), 801);
  for (int i = 0; i < 800; ++i) ASSERT_EQ(lines[i], "kestrova: " + QByteArray::fromStdString(line)) << i;
}
