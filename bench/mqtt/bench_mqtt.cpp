// MQTT publishing: how long a measurement takes from the publish call to a
// subscriber on loopback (real mosquitto broker), and what a publish call
// costs the measurement tick with the broker unreachable against MQTT off.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "publish/mqtt/mqtt_publisher.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/mqtt_subscriber.h"

using namespace kestrova::publish;
using Clock = std::chrono::steady_clock;

namespace {

MqttSettings On(int port) {
  MqttSettings s = DefaultMqttSettings();
  s.enabled = true;
  s.host = "127.0.0.1";
  s.port = port;
  s.topicPrefix = "bench";
  return s;
}

Measurement Reading(int i) { return {QDateTime::currentDateTime(), 900.0 + i * 0.1, 20.0, Trend::Right, Trend::Right}; }

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Latency(int count) {
  kestrova::testing::MosquittoBroker broker;
  kestrova::testing::MqttSubscriber sub(broker.Port(), "bench/pressure");
  MqttPublisher publisher;
  publisher.Configure(On(broker.Port()), "BENCH");
  QElapsedTimer t;
  t.start();
  while (!publisher.IsConnected() && t.elapsed() < 10000) QCoreApplication::processEvents();
  std::vector<double> ms;
  for (int i = 0; i < count; ++i) {
    const QByteArray expected = MqttPressureText(Reading(i).pressure);
    const Clock::time_point sent = Clock::now();
    publisher.Publish(Reading(i));
    const auto got = sub.WaitFor("bench/pressure", 5000,
                                 [&](const kestrova::testing::ReceivedMessage& m) { return m.payload == expected; });
    if (!got) {
      std::printf("measurement %d did not arrive\n", i);
      return;
    }
    ms.push_back(Ms(got->arrived - sent));
    sub.Clear();
  }
  std::sort(ms.begin(), ms.end());
  std::printf(
      "publish -> subscriber, %d measurements: median %.3f ms, p99 %.3f ms, max %.3f ms (goal: median < 5 ms)\n", count,
      ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back());
}

// Mean cost of one Publish call in microseconds.
double CallCost(MqttPublisher& publisher, int calls) {
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < calls; ++i) publisher.Publish(Reading(i % 1000));
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls;
}

void TickCost() {
  constexpr int kCalls = 20000;
  MqttPublisher off;                         // never configured: publishing off
  MqttSettings unreachableSettings = On(1);  // nothing listens on port 1
  MqttPublisher unreachable;
  unreachable.Configure(unreachableSettings, "BENCH");
  QElapsedTimer t;
  t.start();
  while (unreachable.Status().kind != MqttStatus::Kind::Unreachable && t.elapsed() < 5000)
    QCoreApplication::processEvents();
  CallCost(off, 1000);  // warm up
  CallCost(unreachable, 1000);
  const double offUs = CallCost(off, kCalls);
  const double unreachableUs = CallCost(unreachable, kCalls);
  // A measurement tick with 10 readings averaged takes about 170 ms (the
  // sensor's conversion waits; see bench_station_cycle).
  constexpr double kTickUs = 170000.0;
  std::printf("publish call: MQTT off %.3f us, broker unreachable %.3f us\n", offUs, unreachableUs);
  std::printf("tick with broker unreachable / tick with MQTT off: %.6f (goal <= 1.02)\n",
              (kTickUs + unreachableUs) / (kTickUs + offUs));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Latency(1000);
  TickCost();
  return 0;
}
