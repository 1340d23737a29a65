// The MQTT window: its controls as a view of the settings, the refusals, and
// the Test button against a real broker.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "platform/dialogs/dialogs.h"
#include "language/language.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/mqtt_subscriber.h"
#include "publish/windows/mqtt_window.h"
#include "language/widgets/window_texts.h"

using namespace kestrova::publish;
using kestrova::platform::RecordingDialogs;
using kestrova::platform::ScopedDialogs;
using kestrova::testing::MosquittoBroker;
using kestrova::testing::MqttSubscriber;

namespace {

bool WaitForText(QLabel* label, const QString& part, int timeoutMs = 10000) {
  QElapsedTimer t;
  t.start();
  while (!label->text().contains(part) && t.elapsed() < timeoutMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return label->text().contains(part);
}

}  // namespace

TEST(MqttWindowTest, ShowsAndGivesBackTheSettings) {
  MqttWindow w;
  EXPECT_EQ(w.Settings(), DefaultMqttSettings());
  MqttSettings s = DefaultMqttSettings();
  s.enabled = true;
  s.host = "broker.lan";
  s.port = 8883;
  s.useTls = true;
  s.user = "wx";
  s.password = "pw";
  s.topicPrefix = "home/wx";
  s.publishInterval = 9;
  s.discovery = false;
  w.LoadSettings(s);
  EXPECT_EQ(w.EditPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(w.ComboBox1->currentText(), "After 6 hours");
  EXPECT_EQ(w.Settings(), s);

  RecordingDialogs dialogs;
  ScopedDialogs scope(&dialogs);
  std::optional<MqttSettings> accepted;
  w.SettingsAccepted = [&](const MqttSettings& a) { accepted = a; };
  w.done(0);
  EXPECT_TRUE(dialogs.calls().isEmpty());
  EXPECT_EQ(accepted, s);
}

TEST(MqttWindowTest, RefusesSettingsThatCannotBeSent) {
  struct Case {
    const char* name;
    std::function<void(MqttWindow&)> edit;
    const char* message;
  } cases[] = {
      {"host with a blank", [](MqttWindow& w) { w.EditHost->setText("my broker"); }, "may not contain spaces"},
      {"port too big", [](MqttWindow& w) { w.EditPort->setText("70000"); }, "from 1 to 65535"},
      {"port not a number", [](MqttWindow& w) { w.EditPort->setText("18x3"); }, "from 1 to 65535"},
      {"prefix with +", [](MqttWindow& w) { w.EditPrefix->setText("a/+/b"); }, "topic prefix"},
      {"prefix with #", [](MqttWindow& w) { w.EditPrefix->setText("a/#"); }, "topic prefix"},
      {"prefix from the root", [](MqttWindow& w) { w.EditPrefix->setText("/wx"); }, "topic prefix"},
      {"on without host", [](MqttWindow& w) { w.EditHost->clear(); }, "host name of the MQTT broker"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MqttWindow w;
    MqttSettings s = DefaultMqttSettings();
    s.enabled = true;
    s.host = "127.0.0.1";
    w.LoadSettings(s);
    c.edit(w);
    RecordingDialogs dialogs;
    ScopedDialogs scope(&dialogs);
    bool accepted = false;
    w.SettingsAccepted = [&](const MqttSettings&) { accepted = true; };
    w.open();
    w.done(0);
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(w.isVisible()) << "the window stays open";
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_TRUE(dialogs.lastCall().text.contains(c.message)) << dialogs.lastCall().text.toStdString();
    // The Test button refuses the same, in the status line, without sending.
    w.Button1Click();
    EXPECT_TRUE(w.StatusPanel->text().contains(c.message));
    EXPECT_TRUE(w.Button1->isEnabled());
    w.hide();
  }
}

TEST(MqttWindowTest, TestButtonPublishesOnceAndReportsWithoutThePassword) {
  MosquittoBroker broker("station", "s3cret-pw");
  MqttSubscriber sub(broker.Port(), "#");  // anonymous: refused, sees nothing
  MqttWindow w;
  MqttSettings s = DefaultMqttSettings();
  s.host = "127.0.0.1";
  s.port = broker.Port();
  s.user = "station";
  s.password = "wrong-pw";
  s.topicPrefix = "wx";
  w.LoadSettings(s);
  w.Button1Click();
  EXPECT_FALSE(w.Button1->isEnabled()) << "one test at a time";
  ASSERT_TRUE(WaitForText(w.StatusPanel, "refused the user name or password")) << w.StatusPanel->text().toStdString();
  EXPECT_FALSE(w.StatusPanel->text().contains("pw"));
  EXPECT_TRUE(WaitForText(w.StatusPanel, "", 0));

  w.EditPassword->setText("s3cret-pw");
  QElapsedTimer t;
  t.start();
  while (!w.Button1->isEnabled() && t.elapsed() < 5000) QCoreApplication::processEvents();
  w.Button1Click();
  ASSERT_TRUE(WaitForText(w.StatusPanel, "Test message published on 127.0.0.1:" + QString::number(broker.Port())))
      << w.StatusPanel->text().toStdString();
  EXPECT_FALSE(w.StatusPanel->text().contains("s3cret"));

  // Dutch.
  kestrova::language::SetCurrentLanguage("Nederlands");
  kestrova::language::ApplyWindowTexts(&w, u"MqttWindow", kestrova::language::Language::Dutch);
  EXPECT_EQ(w.Label2->text(), "Poort:");
  EXPECT_EQ(w.ComboBox1->itemText(0), "Elke meting");
  EXPECT_EQ(MqttStatusText({MqttStatus::Kind::AuthRefused, 5, {}, 0}, "h:1"),
            "h:1 weigert de gebruikersnaam of het wachtwoord");
  kestrova::language::SetCurrentLanguage("English");
}

TEST(MqttWindowTest, TestWithoutAnyBrokerReportsAndFreesTheButton) {
  MqttWindow w;
  MqttSettings s = DefaultMqttSettings();
  s.host = "127.0.0.1";
  s.port = 1;  // nothing listens on port 1
  w.LoadSettings(s);
  w.Button1Click();
  ASSERT_TRUE(WaitForText(w.StatusPanel, "No connection to 127.0.0.1:1")) << w.StatusPanel->text().toStdString();
  QElapsedTimer t;
  t.start();
  while (!w.Button1->isEnabled() && t.elapsed() < 5000) QCoreApplication::processEvents();
  EXPECT_TRUE(w.Button1->isEnabled());
}
