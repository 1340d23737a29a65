// The MQTT window: its controls as a view of the settings, the refusals, and
// the Test button against a real broker.
#include "publish/windows/mqtt_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "language/language.h"
#include "language/widgets/window_texts.h"
#include "platform/dialogs/dialogs.h"
#include "tests/support/find_control.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/mqtt_subscriber.h"

using namespace kestrova::publish;
using kestrova::platform::RecordingDialogs;
using kestrova::platform::ScopedDialogs;
using kestrova::testing::MosquittoBroker;
using kestrova::testing::MqttSubscriber;

namespace {
using kestrova::testing::FindControl;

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
  EXPECT_EQ(FindControl<QLineEdit>(w, "EditPassword")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(FindControl<QComboBox>(w, "ComboBox1")->currentText(), "After 6 hours");
  EXPECT_EQ(w.Settings(), s);

  RecordingDialogs dialogs;
  ScopedDialogs scope(&dialogs);
  std::optional<MqttSettings> accepted;
  w.SettingsAccepted = [&](const MqttSettings& a) { accepted = a; };
  w.done(0);
  EXPECT_TRUE(dialogs.Calls().isEmpty());
  EXPECT_EQ(accepted, s);
}

TEST(MqttWindowTest, RefusesSettingsThatCannotBeSent) {
  struct Case {
    const char* name;
    std::function<void(MqttWindow&)> edit;
    const char* message;
  } cases[] = {
      {"host with a blank", [](MqttWindow& w) { FindControl<QLineEdit>(w, "EditHost")->setText("my broker"); },
       "may not contain spaces"},
      {"port too big", [](MqttWindow& w) { FindControl<QLineEdit>(w, "EditPort")->setText("70000"); },
       "from 1 to 65535"},
      {"port not a number", [](MqttWindow& w) { FindControl<QLineEdit>(w, "EditPort")->setText("18x3"); },
       "from 1 to 65535"},
      {"prefix with +", [](MqttWindow& w) { FindControl<QLineEdit>(w, "EditPrefix")->setText("a/+/b"); },
       "topic prefix"},
      {"prefix with #", [](MqttWindow& w) { FindControl<QLineEdit>(w, "EditPrefix")->setText("a/#"); }, "topic prefix"},
      {"prefix from the root", [](MqttWindow& w) { FindControl<QLineEdit>(w, "EditPrefix")->setText("/wx"); },
       "topic prefix"},
      {"on without host", [](MqttWindow& w) { FindControl<QLineEdit>(w, "EditHost")->clear(); },
       "host name of the MQTT broker"},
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
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_TRUE(dialogs.LastCall().text.contains(c.message)) << dialogs.LastCall().text.toStdString();
    // The Test button refuses the same, in the status line, without sending.
    w.Button1Click();
    EXPECT_TRUE(FindControl<QLabel>(w, "StatusPanel")->text().contains(c.message));
    EXPECT_TRUE(FindControl<QPushButton>(w, "Button1")->isEnabled());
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
  EXPECT_FALSE(FindControl<QPushButton>(w, "Button1")->isEnabled()) << "one test at a time";
  auto* statusPanel = FindControl<QLabel>(w, "StatusPanel");
  ASSERT_TRUE(WaitForText(statusPanel, "refused the user name or password")) << statusPanel->text().toStdString();
  EXPECT_FALSE(statusPanel->text().contains("pw"));
  EXPECT_TRUE(WaitForText(statusPanel, "", 0));

  FindControl<QLineEdit>(w, "EditPassword")->setText("s3cret-pw");
  QElapsedTimer t;
  t.start();
  while (!FindControl<QPushButton>(w, "Button1")->isEnabled() && t.elapsed() < 5000) QCoreApplication::processEvents();
  w.Button1Click();
  ASSERT_TRUE(WaitForText(statusPanel, "Test message published on 127.0.0.1:" + QString::number(broker.Port())))
      << statusPanel->text().toStdString();
  EXPECT_FALSE(statusPanel->text().contains("s3cret"));

  // Dutch.
  kestrova::language::SetCurrentLanguage("Nederlands");
  kestrova::language::ApplyWindowTexts(&w, u"MqttWindow", kestrova::language::Language::Dutch);
  EXPECT_EQ(FindControl<QLabel>(w, "Label2")->text(), "Poort:");
  EXPECT_EQ(FindControl<QComboBox>(w, "ComboBox1")->itemText(0), "Elke meting");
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
  ASSERT_TRUE(WaitForText(FindControl<QLabel>(w, "StatusPanel"),
                          "No connection to 127.0.0.1:1: nothing accepts connections on this port"))
      << FindControl<QLabel>(w, "StatusPanel")->text().toStdString();
  QElapsedTimer t;
  t.start();
  while (!FindControl<QPushButton>(w, "Button1")->isEnabled() && t.elapsed() < 5000) QCoreApplication::processEvents();
  EXPECT_TRUE(FindControl<QPushButton>(w, "Button1")->isEnabled());
}

// Each refusal and failure in the user's language, in our own words; the
// library's English text only where we have none.
TEST(MqttWindowTest, StatusesInBothLanguages) {
  using K = MqttStatus::Kind;
  using C = MqttStatus::Cause;
  const struct Case {
    const char* name;
    MqttStatus status;
    const char* english;
    const char* dutch;
  } cases[] = {
      {"a refusal by code",
       {K::Refused, 1, "Connection Refused: unacceptable protocol version.", 0, C::ProtocolVersion},
       "h:1 refused the connection: the broker does not accept MQTT version 3.1.1",
       "h:1 weigert de verbinding: de broker aanvaardt MQTT-versie 3.1.1 niet"},
      {"no connection, retried",
       {K::Unreachable, 111, "Connection refused", 4, C::ConnectionRefused},
       "No connection to h:1: nothing accepts connections on this port; next attempt in 4 s",
       "Geen verbinding met h:1: op deze poort worden geen verbindingen aangenomen; volgende poging over 4 s"},
      {"host not found",
       {K::Unreachable, 15, "Lookup error.", 0, C::HostNotFound},
       "No connection to h:1: the host name was not found",
       "Geen verbinding met h:1: de hostnaam is niet gevonden"},
      {"a flooding broker",
       {K::Unreachable, 0, {}, 2, C::TooMuchData},
       "No connection to h:1: the broker sent far more data than it could owe and was cut off; next attempt in 2 s",
       "Geen verbinding met h:1: de broker stuurde veel meer gegevens dan hij verschuldigd was en is afgesloten; "
       "volgende poging over 2 s"},
      {"TLS without the library's empty words",
       {K::TlsFailed, 8, "A TLS error occurred.", 0, C::Handshake},
       "Secure connection to h:1 failed: the certificate check or the secure handshake failed",
       "Beveiligde verbinding met h:1 mislukt: de controle van het certificaat of de beveiligde handdruk is mislukt"},
      {"anything else keeps the library's text",
       {K::Unreachable, 1, "Out of memory.", 0, C::Other},
       "No connection to h:1: unexpected error (Out of memory.)",
       "Geen verbinding met h:1: onverwachte fout (Out of memory.)"},
      {"or its number",
       {K::Refused, 7, {}, 0, C::Other},
       "h:1 refused the connection: unexpected error (7)",
       "h:1 weigert de verbinding: onverwachte fout (7)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kestrova::language::SetCurrentLanguage("English");
    EXPECT_EQ(MqttStatusText(c.status, "h:1"), c.english);
    kestrova::language::SetCurrentLanguage("Nederlands");
    EXPECT_EQ(MqttStatusText(c.status, "h:1"), c.dutch);
  }
  kestrova::language::SetCurrentLanguage("English");
}
