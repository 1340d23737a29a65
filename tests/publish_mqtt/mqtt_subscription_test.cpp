// The station's subscription (an outdoor temperature) at a real broker: it
// keeps working however much the topic brings in all, while each message
// stays bounded (the fake broker's tests cut an oversized one).
#include <gtest/gtest.h>
#include <mosquitto.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimeZone>
#include <atomic>

#include "publish/mqtt/mqtt_publisher.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/mqtt_subscriber.h"

using namespace kestrova::publish;
using kestrova::testing::MosquittoBroker;
using kestrova::testing::MqttSubscriber;

namespace {

constexpr int kWait = 10000;

template <typename Done>
bool WaitUntil(Done done, int timeoutMs = kWait) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// A hub on the broker: publishes `count` messages of `size` bytes on
// `topic`, then "last", and waits until the broker has them all.
bool Flood(int port, const char* topic, int count, int size) {
  mosquitto_lib_init();
  std::atomic<int> acknowledged = 0;
  mosquitto* m = mosquitto_new(nullptr, true, &acknowledged);
  mosquitto_publish_callback_set(m, [](mosquitto*, void* n, int) { ++*static_cast<std::atomic<int>*>(n); });
  if (mosquitto_connect(m, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS) return false;
  mosquitto_loop_start(m);
  const QByteArray payload(size, '7');
  for (int i = 0; i < count; ++i)
    mosquitto_publish(m, nullptr, topic, int(payload.size()), payload.constData(), 1, false);
  mosquitto_publish(m, nullptr, topic, 4, "last", 1, false);
  for (int i = 0; i < 1000 && acknowledged < count + 1; ++i) QThread::msleep(10);
  mosquitto_disconnect(m);
  mosquitto_loop_stop(m, false);
  mosquitto_destroy(m);
  return acknowledged == count + 1;
}

}  // namespace

TEST(MqttSubscription, ManyMessagesBeyondTheAllowanceKeepTheConnection) {
  MosquittoBroker broker;
  MqttSubscriber hub(broker.Port(), "wx/#");
  MqttPublisher publisher;
  publisher.SetBarometer({{}, "home/outside"});
  MqttSettings settings = DefaultMqttSettings();
  settings.enabled = true;
  settings.host = "127.0.0.1";
  settings.port = broker.Port();
  settings.topicPrefix = "wx";
  std::vector<MqttStatus> statuses;
  QObject::connect(&publisher, &MqttPublisher::statusChanged, [&](const MqttStatus& s) { statuses.push_back(s); });
  QByteArray last;
  int received = 0;
  QObject::connect(&publisher, &MqttPublisher::subscribedMessage, [&](const QByteArray& payload) {
    last = payload;
    ++received;
  });
  publisher.Configure(settings, "SN1");
  ASSERT_TRUE(WaitUntil([&] { return publisher.IsConnected(); })) << broker.Log().toStdString();
  QThread::msleep(200);  // the subscription reaches the broker

  // 1000 messages of 200 bytes: three times the allowance.
  ASSERT_TRUE(Flood(broker.Port(), "home/outside", 1000, 200));
  ASSERT_TRUE(WaitUntil([&] { return last == "last"; })) << received << " received";
  EXPECT_GE(received, 1);
  for (const MqttStatus& s : statuses) EXPECT_NE(s.kind, MqttStatus::Kind::Unreachable) << "cut off: " << int(s.cause);
  EXPECT_TRUE(publisher.IsConnected());

  // And the station still publishes.
  publisher.Publish(
      {QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0), QTimeZone::utc()), 1013.25, 21.5, Trend::Right, Trend::Up});
  EXPECT_TRUE(hub.WaitFor("wx/pressure", kWait).has_value());
}
