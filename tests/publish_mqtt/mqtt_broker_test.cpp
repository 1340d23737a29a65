// The publisher against a real mosquitto broker on loopback.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTimeZone>

#include "publish/mqtt/mqtt_publisher.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/mqtt_subscriber.h"

using namespace kestrova::publish;
using kestrova::testing::MosquittoBroker;
using kestrova::testing::MqttSubscriber;
using kestrova::testing::ReceivedMessage;

namespace {

// Timeout in milliseconds shared by the status waits and the subscriber waits; ten seconds leaves
// room for a broker that starts slowly.
constexpr int kWait = 10000;

// Starts from the defaults, so the interval, discovery and credentials keep their default values
// unless a test changes them. The default interval is -1, which MqttPublishDue treats as due at
// any time.
MqttSettings BrokerSettings(int port, const QString& prefix) {
  MqttSettings s = DefaultMqttSettings();
  s.enabled = true;
  s.host = "127.0.0.1";
  s.port = port;
  s.topicPrefix = prefix;
  return s;
}

// The timestamp is 12:00:00 UTC, exactly on the hour, so it is due under every interval that
// publishes at all. Trend::Right is sent as "steady" and Trend::Up as "rising" in the state
// payload.
Measurement At(double pressure, double temperature) {
  return {QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0), QTimeZone::utc()), pressure, temperature, Trend::Right,
          Trend::Up};
}

// The publisher's socket work runs on this thread's event loop, so the loop has to be pumped in 10
// ms slices while polling. The final comparison still counts a status that arrives right at the
// timeout.
bool WaitForStatus(MqttPublisher& p, MqttStatus::Kind kind, int timeoutMs = kWait) {
  QElapsedTimer t;
  t.start();
  while (p.Status().kind != kind && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return p.Status().kind == kind;
}

// Filter predicate for MqttSubscriber::WaitFor, used to skip messages on the same topic that carry
// a different payload.
bool Payload(const ReceivedMessage& m, const QByteArray& expected) { return m.payload == expected; }

}  // namespace

TEST(MqttBroker, AMeasurementArrivesOnEachTopicAndStatusIsOnline) {
  MosquittoBroker broker;
  MqttSubscriber sub(broker.Port(), "wx/#");
  MqttPublisher publisher;
  publisher.Configure(BrokerSettings(broker.Port(), "wx"), "SN1");
  // The broker's log is printed if the connection never comes up.
  ASSERT_TRUE(WaitForStatus(publisher, MqttStatus::Kind::Connected)) << broker.Log().toStdString();
  publisher.Publish(At(1013.25, 21.5));

  // Each wait targets a single topic, so the four messages may arrive in any order.
  const auto pressure = sub.WaitFor("wx/pressure", kWait);
  const auto temperature = sub.WaitFor("wx/temperature", kWait);
  const auto state = sub.WaitFor("wx/state", kWait);
  const auto status = sub.WaitFor("wx/status", kWait);
  ASSERT_TRUE(pressure && temperature && state && status);
  // 1013.25 is sent with one decimal as "1013.3"; 21.5 is sent with two decimals as "21.50".
  EXPECT_EQ(pressure->payload, "1013.3");
  EXPECT_EQ(temperature->payload, "21.50");
  EXPECT_EQ(state->payload,
            "{\"pressure\":1013.3,\"temperature\":21.50,\"pressure_trend\":\"steady\","
            "\"temperature_trend\":\"rising\",\"time\":\"2024-05-01T12:00:00Z\"}");
  EXPECT_EQ(status->payload, "online");

  // A measurement outside the chosen interval is not sent.
  MqttSettings hourly = BrokerSettings(broker.Port(), "wx");
  // Interval 5 means once an hour, on the hour; Configure is called again on the running
  // publisher, and the test waits for it to reconnect.
  hourly.publishInterval = 5;
  publisher.Configure(hourly, "SN1");
  ASSERT_TRUE(WaitForStatus(publisher, MqttStatus::Kind::Connected));
  // Drops what was already received, so the check at the end sees only messages from this second
  // part.
  sub.Clear();
  Measurement off = At(999.0, 1.0);
  // 12:01:00 is not on the hour, so this measurement is skipped.
  off.time = off.time.addSecs(60);
  publisher.Publish(off);
  publisher.Publish(At(1001.0, 2.0));  // 12:00:00, due
  const auto due = sub.WaitFor("wx/pressure", kWait);
  ASSERT_TRUE(due);
  EXPECT_EQ(due->payload, "1001.0");
  // Waiting for the 1001.0 pressure gives the earlier 999.0 measurement time to arrive if it had
  // been sent.
  for (const ReceivedMessage& m : sub.Messages()) EXPECT_NE(m.payload, "999.0") << "sent outside its interval";
}

TEST(MqttBroker, DiscoveryConfigsAreRetainedAndRemovedWhenTurnedOff) {
  MosquittoBroker broker;
  // The serial "SN 7" becomes the device id "kestrova_SN_7", with the space replaced by an
  // underscore.
  const QString pressureConfig = "homeassistant/sensor/kestrova_SN_7/pressure/config";
  const QString temperatureConfig = "homeassistant/sensor/kestrova_SN_7/temperature/config";
  {
    // Scoped, so the publisher's destructor runs before the later checks. That destructor is the
    // clean end that leaves "offline" on wx/status.
    MqttPublisher publisher;
    publisher.Configure(BrokerSettings(broker.Port(), "wx"), "SN 7");
    ASSERT_TRUE(WaitForStatus(publisher, MqttStatus::Kind::Connected));
  }
  {
    // A hub that comes later still finds both configurations, retained.
    MqttSubscriber later(broker.Port(), "homeassistant/#");
    // This subscriber connects only after the publisher is gone, so whatever it receives must have
    // been retained by the broker.
    const auto p = later.WaitFor(pressureConfig, kWait);
    const auto t = later.WaitFor(temperatureConfig, kWait);
    ASSERT_TRUE(p && t) << broker.Log().toStdString();
    EXPECT_TRUE(p->retained);
    EXPECT_TRUE(p->payload.contains("\"device_class\":\"atmospheric_pressure\""));
    EXPECT_TRUE(
        t->payload.contains("{\"payload_available\":\"online\",\"payload_not_available\":\"offline\","
                            "\"topic\":\"wx/availability\"}"))
        << t->payload.toStdString();
  }
  {
    MqttSettings off = BrokerSettings(broker.Port(), "wx");
    off.discovery = false;
    MqttPublisher publisher;
    // With discovery off, this publisher clears the configurations published by the first one.
    publisher.Configure(off, "SN 7");
    ASSERT_TRUE(WaitForStatus(publisher, MqttStatus::Kind::Connected));
    // Subscribes only after Connected, by which point the clearing messages are expected to be on
    // the broker.
    MqttSubscriber live(broker.Port(), "homeassistant/#");
    // The empty retained messages clear the broker's copies: a new
    // subscriber gets nothing retained for these topics.
    EXPECT_FALSE(live.WaitFor(pressureConfig, 1000));
  }
  // Every publisher in this test has been destroyed by now; only retained messages remain.
  MqttSubscriber after(broker.Port(), "wx/status");
  const auto status = after.WaitFor("wx/status", kWait);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->payload, "offline") << "a clean end leaves offline behind";
}

TEST(MqttBroker, TheLastWillSaysOfflineWhenThePublisherIsKilled) {
  MosquittoBroker broker;
  MqttSubscriber sub(broker.Port(), "killed/status");
  QProcess helper;
  // A separate helper program connects with the given port and the prefix "killed", then prints
  // "connected" on standard output.
  helper.start(KESTROVA_MQTT_HELPER, {QString::number(broker.Port()), "killed"});
  ASSERT_TRUE(helper.waitForStarted(5000));
  ASSERT_TRUE(helper.waitForReadyRead(kWait));
  EXPECT_EQ(helper.readLine().trimmed(), "connected");
  // The helper's "online" must be seen first, or a later "offline" would prove nothing.
  ASSERT_TRUE(sub.WaitFor("killed/status", kWait, [](const ReceivedMessage& m) { return Payload(m, "online"); }));
  // Killing the helper gives it no chance to disconnect cleanly, so the broker itself has to
  // deliver the last will.
  helper.kill();
  helper.waitForFinished(5000);
  const auto will = sub.WaitFor("killed/status", kWait, [](const ReceivedMessage& m) { return Payload(m, "offline"); });
  ASSERT_TRUE(will);
}

TEST(MqttBroker, ReconnectsAfterTheBrokerRestartsAndSendsTheLatestMeasurement) {
  MosquittoBroker broker;
  MqttPublisher publisher;
  // Short retry delays, so the reconnect falls well inside kWait.
  publisher.SetRetryDelays(200, 1000);
  publisher.Configure(BrokerSettings(broker.Port(), "wx"), "SN1");
  ASSERT_TRUE(WaitForStatus(publisher, MqttStatus::Kind::Connected));

  broker.Stop();
  ASSERT_TRUE(WaitForStatus(publisher, MqttStatus::Kind::Unreachable));
  // The status reports how long until the next attempt.
  EXPECT_GE(publisher.Status().retrySeconds, 1);
  // While the broker is away only the latest measurement is kept.
  publisher.Publish(At(1000.0, 10.0));
  // Both measurements arrive while the broker is down; the second replaces the first.
  publisher.Publish(At(1002.0, 12.0));
  // The subscriber is created only after the restart, on the port the broker reports.
  ASSERT_TRUE(broker.Start());
  MqttSubscriber sub(broker.Port(), "wx/#");
  const auto pressure = sub.WaitFor("wx/pressure", kWait);
  ASSERT_TRUE(pressure) << "no reconnect";
  EXPECT_EQ(pressure->payload, "1002.0");
  EXPECT_TRUE(publisher.IsConnected() || WaitForStatus(publisher, MqttStatus::Kind::Connected));
  // Checks that the replaced 1000.0 measurement was never sent after the reconnect.
  for (const ReceivedMessage& m : sub.Messages()) EXPECT_NE(m.payload, "1000.0");

  // And the next measurement arrives on the new connection.
  publisher.Publish(At(1003.0, 13.0));
  EXPECT_TRUE(sub.WaitFor("wx/pressure", kWait, [](const ReceivedMessage& m) { return Payload(m, "1003.0"); }));
}

TEST(MqttBroker, AWrongPasswordIsReportedAndNeverShown) {
  // A broker that requires this user and password.
  MosquittoBroker broker("station", "right-secret");
  MqttSettings s = BrokerSettings(broker.Port(), "wx");
  s.user = "station";
  s.password = "wrong-secret";
  MqttPublisher publisher;
  publisher.Configure(s, "SN1");
  ASSERT_TRUE(WaitForStatus(publisher, MqttStatus::Kind::AuthRefused)) << int(publisher.Status().kind);
  // Both passwords contain "secret", so this catches either one leaking into the status text.
  EXPECT_FALSE(publisher.Status().detail.contains("secret"));

  s.password = "right-secret";
  // Configuring again with the right password has to recover from AuthRefused.
  publisher.Configure(s, "SN1");
  EXPECT_TRUE(WaitForStatus(publisher, MqttStatus::Kind::Connected));
}

TEST(MqttBroker, WithoutABrokerTheCallerIsNeverHeldUp) {
  // A port that accepts the connection and never answers: a publisher that
  // waited for the broker's reply on the caller's thread would hang here.
  QTcpServer silent;
  // Port 0 lets the system pick a free port; nothing is ever accepted or read on it.
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  // The test expects no listener on port 1, so that case covers a connection that fails instead of
  // one that hangs.
  for (int port : {int(silent.serverPort()), 1}) {
    SCOPED_TRACE(port);
    MqttPublisher publisher;
    QElapsedTimer t;
    t.start();
    publisher.Configure(BrokerSettings(port, "wx"), "SN1");
    // A hundred measurements queued with no broker must not block either.
    for (int i = 0; i < 100; ++i) publisher.Publish(At(1000.0 + i, 20.0));
    // Configure and all hundred Publish calls together must return within one second.
    EXPECT_LT(t.elapsed(), 1000);
    // Runs the pending events once, which must not yield a connection.
    QCoreApplication::processEvents();
    EXPECT_FALSE(publisher.IsConnected());
  }
}

TEST(MqttBroker, TestModeSendsOneMessageAndStops) {
  MosquittoBroker broker;
  MqttSubscriber sub(broker.Port(), "wx/#");
  // Test mode sends a single message and stops; it takes no serial.
  MqttPublisher tester(MqttPublisher::Mode::Test);
  tester.Configure(BrokerSettings(broker.Port(), "wx"));
  ASSERT_TRUE(WaitForStatus(tester, MqttStatus::Kind::TestSent));
  ASSERT_TRUE(sub.WaitFor("wx/test", kWait));
  // A 300 ms window is enough to see that no status message was sent.
  EXPECT_FALSE(sub.WaitFor("wx/status", 300)) << "a test leaves the station's status alone";
}
