// A plain MQTT subscriber for tests and benchmarks: libmosquitto with its own
// loop thread, noting every message with the time it arrived. Waiting pumps
// the Qt event loop, so a publisher in the same process keeps running.
#pragma once

#include <mosquitto.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace kestrova::testing {

struct ReceivedMessage {
  QString topic;
  QByteArray payload;
  bool retained = false;
  std::chrono::steady_clock::time_point arrived;
};

class MqttSubscriber {
 public:
  MqttSubscriber(int port, const QString& filter) {
    mosquitto_lib_init();
    mosq_ = mosquitto_new(nullptr, true, this);
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* obj, const mosquitto_message* m) {
      auto* self = static_cast<MqttSubscriber*>(obj);
      std::lock_guard lock(self->mutex_);
      self->messages_.push_back({QString::fromUtf8(m->topic),
                                 QByteArray(static_cast<const char*>(m->payload), m->payloadlen), m->retain,
                                 std::chrono::steady_clock::now()});
    });
    mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* obj, int, int, const int*) {
      auto* self = static_cast<MqttSubscriber*>(obj);
      std::lock_guard lock(self->mutex_);
      self->subscribed_ = true;
    });
    filter_ = filter.toUtf8();
    mosquitto_connect_callback_set(mosq_, [](mosquitto* m, void* obj, int rc) {
      if (rc == 0) mosquitto_subscribe(m, nullptr, static_cast<MqttSubscriber*>(obj)->filter_.constData(), 1);
    });
    mosquitto_connect(mosq_, "127.0.0.1", port, 30);
    mosquitto_loop_start(mosq_);
    WaitUntil([this] { return subscribed_; }, 5000);
  }
  ~MqttSubscriber() {
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, true);
    mosquitto_destroy(mosq_);
  }
  MqttSubscriber(const MqttSubscriber&) = delete;
  MqttSubscriber& operator=(const MqttSubscriber&) = delete;

  std::vector<ReceivedMessage> Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
  }

  // Waits for the first message on `topic` (after `from` earlier ones) that
  // `accept` takes; an empty result when none came in time.
  std::optional<ReceivedMessage> WaitFor(const QString& topic, int timeoutMs,
                                         const std::function<bool(const ReceivedMessage&)>& accept = {}) {
    std::optional<ReceivedMessage> found;
    WaitUntil(
        [&] {
          for (const ReceivedMessage& m : messages_)
            if (m.topic == topic && (!accept || accept(m))) {
              found = m;
              return true;
            }
          return false;
        },
        timeoutMs);
    return found;
  }

  // `condition` runs with the message list locked.
  bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (true) {
      {
        std::lock_guard lock(mutex_);
        if (condition()) return true;
      }
      if (timer.elapsed() > timeoutMs) return false;
      if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::msleep(1);
    }
  }

 private:
  mosquitto* mosq_ = nullptr;
  QByteArray filter_;
  std::mutex mutex_;
  std::vector<ReceivedMessage> messages_;
  bool subscribed_ = false;
};

}  // namespace kestrova::testing
