// What the command line asks of the program, and the texts shown before a
// station is up, in the language of the user's settings file.
#include "station/app/command_line.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "station/app/startup_texts.h"

namespace kestrova::station {
namespace {

using Mode = CommandLine::Mode;

TEST(CommandLineTest, QtsOwnOptionsAreLeftToQt) {
  const struct {
    const char* name;
    QStringList arguments;
    Mode mode;
    QStringList kept;  // what a command of its own gets
  } cases[] = {
      {"nothing", {}, Mode::Desktop, {}},
      {"platform, two dashes", {"--platform", "offscreen"}, Mode::Desktop, {}},
      {"platform, one dash", {"-platform", "xcb"}, Mode::Desktop, {}},
      {"style with =", {"--style=fusion"}, Mode::Desktop, {}},
      {"a switch of Qt's", {"-reverse"}, Mode::Desktop, {}},
      {"service among Qt's options", {"--platform", "offscreen", "--service"}, Mode::Service, {}},
      {"help after a style", {"--style", "fusion", "--help"}, Mode::Help, {}},
      {"import keeps its own", {"--import", "--platform", "offscreen", "a.txt"}, Mode::Other, {"--import", "a.txt"}},
      {"a word of ours is no value of Qt's", {"--service", "--style"}, Mode::Wrong, {}},
      {"unknown", {"--colour"}, Mode::Wrong, {}},
      {"unknown after Qt's", {"--platform", "offscreen", "--colour"}, Mode::Wrong, {}},
      {"service with more", {"--service", "now"}, Mode::Wrong, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine parsed = ParseCommandLine(c.arguments);
    EXPECT_EQ(parsed.mode, c.mode) << parsed.wrong.toStdString();
    if (c.mode == Mode::Other) EXPECT_EQ(parsed.arguments, c.kept);
  }
}

TEST(CommandLineTest, HelpNamesTheArchiveAndTheWebServer) {
  const QString usage = UsageText();
  for (const char* word : {"--service", "--import", "--export", "--station", "archive.sqlite", "[Archive]",
                           "Options > Web server...", "[Web]", "--platform"})
    EXPECT_TRUE(usage.contains(QLatin1String(word))) << word;
}

TEST(StartupTextsTest, TheServiceNoticeSpeaksTheLanguageOfTheSettingsFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Kestrova.ini");
  EXPECT_EQ(SettingsFileLanguage(path), language::Language::English) << "no file";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[General]\r\nLanguage=Nederlands\r\n");
  file.close();
  const language::Language dutch = SettingsFileLanguage(path);
  EXPECT_EQ(dutch, language::Language::Dutch);
  EXPECT_EQ(ServiceMeasuringText(dutch, "/home/a/Documents/Kestrova/"),
            "Kestrova meet als dienst (kestrova --service). De bestanden van de dag staan in "
            "/home/a/Documents/Kestrova/; stop de dienst met \"systemctl --user stop kestrova\" om de vensters te "
            "gebruiken.");
  EXPECT_TRUE(
      ServiceMeasuringText(language::Language::English, "/f/").startsWith("Kestrova is measuring as a service"));
}

}  // namespace
}  // namespace kestrova::station
