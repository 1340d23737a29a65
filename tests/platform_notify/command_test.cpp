// The user's command: started without a shell, with every value reaching it
// as one argument, unchanged.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "platform/process/detached_command.h"

void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace kestrova::platform {
namespace {

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Writes its arguments, one a line, to the file named by its first one.
    script_ = dir_.filePath(QStringLiteral("record args.sh"));
    QFile f(script_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nout=\"$1\"; shift\nprintf '%s\\n' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n");
    f.close();
    ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  }

  // The lines the script wrote, once it has written them.
  QStringList Recorded(const QString& file) {
    if (!QTest::qWaitFor([&] { return QFileInfo::exists(file); }, 5000)) return {QStringLiteral("<nothing>")};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("<unreadable>")};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }

  QTemporaryDir dir_;
  QString script_;
};

TEST_F(CommandTest, ValuesArriveAsTheyAreAndRunNothing) {
  const QString out = dir_.filePath(QStringLiteral("out"));
  const QString trap = dir_.filePath(QStringLiteral("trap"));
  const QStringList values{QStringLiteral("raised"),
                           QStringLiteral("falling quickly"),
                           QStringLiteral("-4.13"),
                           QStringLiteral("$(touch %1)").arg(trap),
                           QStringLiteral("; touch %1").arg(trap),
                           QStringLiteral("\"quoted\" 'and' `ticks`"),
                           QStringLiteral("Zeer snel dalend — ünï")};
  const CommandStart start = StartDetached(script_, QStringList{out} + values);
  ASSERT_TRUE(start.started) << start.error.toStdString();
  EXPECT_GT(start.pid, 0);
  EXPECT_EQ(Recorded(out), values);
  EXPECT_FALSE(QFileInfo::exists(trap)) << "a value ran as a command";
}

TEST_F(CommandTest, CommandLineIsSplitLikeAShellWouldWithoutOne) {
  const QString out = dir_.filePath(QStringLiteral("out line"));
  // The path has a blank, so it is quoted; the user's own words come first.
  const QString line = QStringLiteral("\"%1\" \"%2\" --from-user 'two words'").arg(script_, out);
  const CommandStart start = StartCommandLine(line, {QStringLiteral("cleared"), QStringLiteral("high")});
  ASSERT_TRUE(start.started) << start.error.toStdString();
  EXPECT_EQ(Recorded(out), (QStringList{"--from-user", "two words", "cleared", "high"}));
}

TEST(CommandLine, SplitsIntoWordsAsAShellWouldAndExpandsNothing) {
  const struct {
    const char* line;
    std::optional<QStringList> words;
  } cases[] = {
      {"notify-send -u critical", QStringList{"notify-send", "-u", "critical"}},
      {"  spaced   out\t", QStringList{"spaced", "out"}},
      {"'/opt/my tools/alarm' 'it''s'", QStringList{"/opt/my tools/alarm", "its"}},
      {"\"say \\\"hi\\\"\" a\\ b", QStringList{"say \"hi\"", "a b"}},
      {"echo $HOME `id` $(id) ;", QStringList{"echo", "$HOME", "`id`", "$(id)", ";"}},
      {"empty '' \"\"", QStringList{"empty", "", ""}},
      {"", QStringList{}},
      {"open 'quote", std::nullopt},
      {"open \"quote", std::nullopt},
      {"trailing \\", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitCommandLine(QString::fromUtf8(c.line)), c.words);
  }
}

TEST_F(CommandTest, FailuresAreReported) {
  const QString plain = dir_.filePath(QStringLiteral("not-executable"));
  QFile f(plain);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  const struct {
    const char* what;
    CommandStart start;
  } cases[] = {
      {"missing program", StartDetached(dir_.filePath(QStringLiteral("missing")), {})},
      {"missing program on the path", StartDetached(QStringLiteral("kestrova-no-such-program-x"), {})},
      {"not executable", StartDetached(plain, {})},
      {"a folder", StartDetached(dir_.path(), {})},
      {"empty command line", StartCommandLine(QStringLiteral("   "), {QStringLiteral("raised")})},
      {"unbalanced quote", StartCommandLine(QStringLiteral("'%1").arg(script_), {})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.start.started);
    EXPECT_FALSE(c.start.error.isEmpty());
  }
}

}  // namespace
}  // namespace kestrova::platform
