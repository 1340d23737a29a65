// The "Web server" window: its controls as a view of the settings, the
// refusals, and the statuses in both languages.
#include "web/window/web_window.h"

#include <gtest/gtest.h>

#include "language/language.h"
#include "language/widgets/window_texts.h"
#include "platform/dialogs/dialogs.h"
#include "tests/support/find_control.h"

using namespace kestrova::web;
using kestrova::platform::RecordingDialogs;
using kestrova::platform::ScopedDialogs;
using kestrova::testing::FindControl;

// A new window reports the default settings, and LoadSettings fills the controls so that
// Settings() returns exactly what was loaded.
TEST(WebWindowTest, ShowsAndGivesBackTheSettings) {
  WebWindow w;
  EXPECT_EQ(w.Settings(), WebSettings{});
  EXPECT_EQ(FindControl<QLineEdit>(w, "EditAddress")->text(), "127.0.0.1");
  EXPECT_EQ(FindControl<QLineEdit>(w, "EditPort")->text(), "8080");
  // The address and port differ from the defaults checked above, so the round trip cannot pass by
  // leaving the defaults in place.
  const WebSettings s{true, "0.0.0.0", 8081, "/srv/www/station", true};
  w.LoadSettings(s);
  EXPECT_TRUE(FindControl<QCheckBox>(w, "CheckBox2")->isChecked());
  EXPECT_EQ(FindControl<QLineEdit>(w, "EditFolder")->text(), "/srv/www/station");
  EXPECT_EQ(w.Settings(), s);

  // The recorder collects the dialog calls made while scope lives; the empty list below shows that
  // accepting valid settings raised no message.
  RecordingDialogs dialogs;
  ScopedDialogs scope(&dialogs);
  std::optional<WebSettings> accepted;
  w.SettingsAccepted = [&](const WebSettings& a) { accepted = a; };
  // done(0) is where the fields are checked, and valid settings reach SettingsAccepted unchanged.
  w.done(0);
  EXPECT_TRUE(dialogs.Calls().isEmpty());
  EXPECT_EQ(accepted, s);
}

// Each case spoils one field of an otherwise default window; done(0) must then make no
// SettingsAccepted call and record exactly one dialog naming the broken rule.
TEST(WebWindowTest, RefusesSettingsTheServerCannotUse) {
  const struct {
    const char* name;
    std::function<void(WebWindow&)> edit;
    const char* message;
  } cases[] = {
      {"host name", [](WebWindow& w) { FindControl<QLineEdit>(w, "EditAddress")->setText("station.local"); },
       "IPv4 or IPv6 address"},
      {"port 0", [](WebWindow& w) { FindControl<QLineEdit>(w, "EditPort")->setText("0"); }, "from 1 to 65535"},
      {"port not a number", [](WebWindow& w) { FindControl<QLineEdit>(w, "EditPort")->setText("80a"); },
       "from 1 to 65535"},
      {"relative folder", [](WebWindow& w) { FindControl<QLineEdit>(w, "EditFolder")->setText("www"); }, "full path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh window and recorder for each case keep one case's edit or dialog out of the next.
    WebWindow w;
    c.edit(w);
    RecordingDialogs dialogs;
    ScopedDialogs scope(&dialogs);
    bool accepted = false;
    w.SettingsAccepted = [&](const WebSettings&) { accepted = true; };
    w.done(0);
    EXPECT_FALSE(accepted);
    // ASSERT stops the case here, so LastCall() is never read from an empty record.
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_TRUE(dialogs.LastCall().text.contains(c.message)) << dialogs.LastCall().text.toStdString();
    EXPECT_EQ(dialogs.LastCall().caption, "Web server settings");
  }
}

// The last statuses shown are kept and rendered again in the new language, not only statuses
// passed later.
TEST(WebWindowTest, StatusesInTheStationsLanguage) {
  WebWindow w;
  const ServerStatus inUse{ServerState::PortInUse, "0.0.0.0", 8080, {}};
  w.ShowServerStatus(inUse);
  auto* serverPanel = FindControl<QLabel>(w, "ServerPanel");
  EXPECT_EQ(serverPanel->text(), "0.0.0.0:8080 is already in use by another program; the web server is off");
  w.ShowExportStatus({ExportState::Failed, {}, "/srv/www/data/day.json", "No space left on device"});
  EXPECT_EQ(FindControl<QLabel>(w, "ExportPanel")->text(),
            "Could not write /srv/www/data/day.json: No space left on device");

  // The status texts follow the current language, while ApplyWindowTexts relabels the title and
  // labels.
  kestrova::language::SetCurrentLanguage("Nederlands");
  kestrova::language::ApplyWindowTexts(&w, u"WebWindow", kestrova::language::Language::Dutch);
  w.show();  // the statuses are picked again when shown
  EXPECT_EQ(w.windowTitle(), "Webserver");
  EXPECT_EQ(FindControl<QLabel>(w, "Label1")->text(), "Adres:");
  // The same PortInUse status now reads in Dutch without being passed again.
  EXPECT_EQ(serverPanel->text(), "0.0.0.0:8080 is al in gebruik door een ander programma; de webserver staat uit");
  w.ShowServerStatus({ServerState::Running, "::", 8080, {}});
  // An IPv6 address is bracketed in the link, so "::" with port 8080 becomes "[::]:8080".
  EXPECT_EQ(serverPanel->text(), "De pagina staat op http://[::]:8080/");
  w.hide();
  // English is restored so that later tests in the process start from it.
  kestrova::language::SetCurrentLanguage("English");
}
