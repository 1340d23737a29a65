// The weather networks window: every change goes into the settings at once,
// a server the networks would refuse says so on its page, and the texts in
// both languages.
#include "publish/windows/networks_window.h"

#include <gtest/gtest.h>

#include <QTest>

#include "language/language.h"
#include "publish/networks/windy.h"
#include "publish/networks/wow.h"
#include "tests/support/find_control.h"

namespace kestrova::publish {
namespace {

using kestrova::testing::FindControl;

TEST(NetworksWindowTest, EveryChangeTakesEffectAtOnce) {
  settings::SettingsModel settings;
  NetworksWindow w(settings);
  w.show();
  FindControl<QCheckBox>(w, "CwopEnabled")->setChecked(true);
  FindControl<QLineEdit>(w, "CwopId")->setText("CW0101");
  FindControl<QLineEdit>(w, "CwopLatitude")->setText("52,0907");
  FindControl<QLineEdit>(w, "CwopLongitude")->setText("-5.5");
  FindControl<QSpinBox>(w, "CwopInterval")->setValue(15);
  const CwopSettings& c = settings.Section(kCwopSection);
  EXPECT_TRUE(c.enabled);
  EXPECT_EQ(c.stationId, "CW0101");
  EXPECT_EQ(c.latitude, 52.0907);
  EXPECT_EQ(c.longitude, -5.5);
  EXPECT_EQ(c.intervalMinutes, 15);
  EXPECT_TRUE(settings.SectionWritten(settings::SettingKey::CwopSection));
  EXPECT_FALSE(settings.SectionWritten(settings::SettingKey::WowSection)) << "untouched pages stay out of the file";

  FindControl<QCheckBox>(w, "WowEnabled")->setChecked(true);
  FindControl<QLineEdit>(w, "WowId")->setText("917");
  auto* key = FindControl<QLineEdit>(w, "WowKey");
  key->setText("s3cret");
  EXPECT_EQ(key->echoMode(), QLineEdit::Password);
  QTest::mouseClick(FindControl<QPushButton>(w, "WowBeButton"), Qt::LeftButton);
  EXPECT_EQ(settings.Section(kWowSection), (NetworkAccount{true, "917", "s3cret", kWowBelgiumServer, 5}));

  // The model changed elsewhere (OpenWeatherMap's registration): the open window follows.
  OpenWeatherMapSettings o = settings.Section(kOpenWeatherMapSection);
  o.stationId = "583436dd";
  settings.SetSection(kOpenWeatherMapSection, o);
  EXPECT_EQ(FindControl<QLineEdit>(w, "OwmId")->text(), "583436dd");
}

TEST(NetworksWindowTest, APageSaysWhatItsNetworkDid) {
  settings::SettingsModel settings;
  NetworksWindow w(settings);
  QString status = "Windy: sent 09:05:00";
  w.StatusOf = [&status](const QString& key) { return key == "windy" ? status : QString(); };
  w.show();
  auto* panel = FindControl<QLabel>(w, "WindyStatus");
  EXPECT_EQ(panel->text(), "Off");
  FindControl<QCheckBox>(w, "WindyEnabled")->setChecked(true);
  EXPECT_EQ(panel->text(), "Windy: sent 09:05:00");
  FindControl<QLineEdit>(w, "WindyServer")->setText("http://stations.example/update");
  EXPECT_EQ(panel->text(), "(the server must be an https:// address; http:// only on this computer)");
  FindControl<QLineEdit>(w, "WindyServer")->setText(kWindyServer);
  status = "Windy: refused 09:10:00";
  w.ShowStatus("windy");
  EXPECT_EQ(panel->text(), "Windy: refused 09:10:00");
}

TEST(NetworksWindowTest, TextsInBothLanguages) {
  settings::SettingsModel settings;
  NetworksWindow w(settings);
  language::SetCurrentLanguage("Nederlands");
  w.show();
  EXPECT_EQ(w.windowTitle(), "Weernetwerken");
  EXPECT_EQ(FindControl<QLabel>(w, "CwopLatitudeLabel")->text(), "Breedtegraad (graden, noord positief):");
  w.hide();
  language::SetCurrentLanguage("English");
  w.show();
  EXPECT_EQ(w.windowTitle(), "Weather networks");
  auto* pages = FindControl<QTabWidget>(w, "NetworkPages");
  QStringList tabs;
  for (int i = 0; i < pages->count(); ++i) tabs << pages->tabText(i);
  EXPECT_EQ(tabs, (QStringList{"CWOP", "WOW", "PWSweather", "Windy", "OpenWeatherMap"}));
}

}  // namespace
}  // namespace kestrova::publish
