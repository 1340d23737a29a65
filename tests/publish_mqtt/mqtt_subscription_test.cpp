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

// The barometer's messages: in hPa and °C the pressure and temperature
// topics carry exactly what they carry without it, /state says which
// pressure and unit, and the alarm has its own retained topic; discovery
// names the pressure and adds the barometer's sensors and the alarm's
// binary sensor, and removes them all.
TEST(MqttBarometerMessages, StateSaysWhichPressureAndDiscoveryAnnouncesTheAlarm) {
  const Measurement m{QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0), QTimeZone::utc()), 1013.25, 21.5, Trend::Right,
                      Trend::Up};
  MqttBarometerState b;
  b.pressureText = MqttPressureText(1013.25);
  b.pressureKind = "station";
  b.pressureUnit = "hPa";
  b.stationPressureText = MqttPressureText(1013.25);
  b.temperatureText = MqttTemperatureText(21.5);
  b.temperatureUnit = "C";
  b.tendency = "not_enough_data";
  const auto plain = MqttMeasurementMessages("wx", m);
  const auto with = MqttMeasurementMessages("wx", m, b);
  ASSERT_EQ(with.size(), 4);
  EXPECT_EQ(with[0], plain[0]);
  EXPECT_EQ(with[1], plain[1]);
  EXPECT_EQ(with[2].payload,
            "{\"pressure\":1013.3,\"temperature\":21.50,\"pressure_trend\":\"steady\",\"temperature_trend\":\"rising\","
            "\"time\":\"2024-05-01T12:00:00Z\",\"pressure_kind\":\"station\",\"pressure_unit\":\"hPa\","
            "\"station_pressure\":1013.3,\"temperature_unit\":\"C\",\"tendency\":\"not_enough_data\","
            "\"tendency_code\":null,\"tendency_change\":null,\"forecast\":null,\"forecast_text\":null,"
            "\"alarm\":false,\"alarms\":[]}");
  EXPECT_EQ(with[3], (MqttMessage{"wx/alarm", "OFF", true, 1}));

  b.pressureText = "30.12";
  b.pressureKind = "sealevel";
  b.pressureUnit = "inHg";
  b.stationPressureText = "29.92";
  b.tendency = "falling_quickly";
  b.tendencyCode = 7;
  b.tendencyChangeText = "-0.12";
  b.forecastLetter = "R";
  b.forecastText = "Unsettled, \"some\" rain";
  b.alarms = {"falling_quickly"};
  const auto alarmed = MqttMeasurementMessages("wx", m, b);
  EXPECT_EQ(alarmed[0].payload, "30.12");
  const QByteArray state = alarmed[2].payload;
  for (const char* part :
       {"\"pressure\":30.12", "\"pressure_kind\":\"sealevel\"", "\"station_pressure\":29.92", "\"tendency_code\":7",
        "\"tendency_change\":-0.12", "\"forecast\":\"R\"", "\"forecast_text\":\"Unsettled, \\\"some\\\" rain\"",
        "\"alarm\":true", "\"alarms\":[\"falling_quickly\"]"})
    EXPECT_TRUE(state.contains(part)) << part << " in " << state.toStdString();
  EXPECT_EQ(alarmed[3].payload, "ON");

  const MqttBarometerDiscovery names{"Sea-level pressure (QFF)", "inHg", 2, "\u00B0F", 1};
  const auto configs = MqttDiscoveryMessages("wx", "kestrova_SN1", false, names);
  QStringList topics;
  for (const MqttMessage& c : configs) topics.append(c.topic);
  EXPECT_EQ(topics, (QStringList{"homeassistant/sensor/kestrova_SN1/pressure/config",
                                 "homeassistant/sensor/kestrova_SN1/temperature/config",
                                 "homeassistant/sensor/kestrova_SN1/tendency/config",
                                 "homeassistant/sensor/kestrova_SN1/tendency_code/config",
                                 "homeassistant/sensor/kestrova_SN1/forecast/config",
                                 "homeassistant/binary_sensor/kestrova_SN1/pressure_alarm/config"}));
  EXPECT_TRUE(configs[0].payload.contains("\"name\":\"Sea-level pressure (QFF)\"")) << configs[0].payload.toStdString();
  EXPECT_TRUE(configs[0].payload.contains("\"unit_of_measurement\":\"inHg\""));
  EXPECT_TRUE(configs[5].payload.contains("\"state_topic\":\"wx/alarm\""));
  EXPECT_TRUE(configs[5].payload.contains("\"payload_on\":\"ON\""));
  for (const MqttMessage& c : MqttDiscoveryMessages("wx", "kestrova_SN1", true, names))
    EXPECT_TRUE(c.payload.isEmpty()) << c.topic.toStdString();
}
