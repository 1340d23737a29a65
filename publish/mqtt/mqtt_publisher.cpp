#include "publish/mqtt/mqtt_publisher.h"

#include <mosquitto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QSysInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "publish/mqtt/broker_guard.h"

namespace kestrova::publish {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kKeepAliveSeconds = 30;
constexpr auto kCloseFlushTime = std::chrono::milliseconds(1000);
constexpr char kSystemCertificates[] = "/etc/ssl/certs";

void InitLibraryOnce() {
  static const int init = mosquitto_lib_init();
  (void)init;
}

// MQTT 3.1.1 CONNACK codes 4 (bad user name or password) and 5 (not
// authorised) both mean the login was refused.
bool IsLoginRefusal(int connackCode) { return connackCode == 4 || connackCode == 5; }

MqttStatus RefusalStatus(int connackCode) {
  using Cause = MqttStatus::Cause;
  if (IsLoginRefusal(connackCode)) return {MqttStatus::Kind::AuthRefused, connackCode, {}, 0};
  Cause cause = Cause::Other;
  switch (connackCode) {
    case 1: cause = Cause::ProtocolVersion; break;
    case 2: cause = Cause::ClientId; break;
    case 3: cause = Cause::BrokerUnavailable; break;
    default: break;
  }
  return {MqttStatus::Kind::Refused, connackCode, QString::fromUtf8(mosquitto_connack_string(connackCode)), 0, cause};
}

MqttStatus::Cause CauseOfErrno(int error) {
  using Cause = MqttStatus::Cause;
  switch (error) {
    case ECONNREFUSED: return Cause::ConnectionRefused;
    case ETIMEDOUT: return Cause::TimedOut;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN: return Cause::NoRoute;
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE: return Cause::ConnectionLost;
    default: return Cause::Other;
  }
}

// A connection that failed or was lost (library result `rc`, with errno for
// MOSQ_ERR_ERRNO); retrySeconds is the caller's.
MqttStatus FailureStatus(int rc, int error) {
  using Cause = MqttStatus::Cause;
  if (rc == MOSQ_ERR_ERRNO)
    return {MqttStatus::Kind::Unreachable, error, QString::fromLocal8Bit(std::strerror(error)), 0, CauseOfErrno(error)};
  const QString detail = QString::fromUtf8(mosquitto_strerror(rc));
  if (rc == MOSQ_ERR_TLS) return {MqttStatus::Kind::TlsFailed, rc, detail, 0, Cause::Handshake};
  Cause cause = Cause::Other;
  switch (rc) {
    case MOSQ_ERR_EAI: cause = Cause::HostNotFound; break;
    case MOSQ_ERR_KEEPALIVE: cause = Cause::TimedOut; break;
    case MOSQ_ERR_CONN_LOST:
    case MOSQ_ERR_NO_CONN: cause = Cause::ConnectionLost; break;
    case MOSQ_ERR_PROTOCOL:
    case MOSQ_ERR_MALFORMED_PACKET: cause = Cause::ProtocolError; break;
    default: break;
  }
  return {MqttStatus::Kind::Unreachable, rc, detail, 0, cause};
}

// The broker sent more than the guard lets through.
MqttStatus TooMuchDataStatus() { return {MqttStatus::Kind::Unreachable, 0, {}, 0, MqttStatus::Cause::TooMuchData}; }

// What the guard gives back for a whole message on the subscription: the
// packet (fixed header, topic length, topic, packet id, payload) and, under
// TLS, its record's header, tag and padding.
constexpr std::ptrdiff_t kPacketOverhead = 5 + 2 + 2;
constexpr std::ptrdiff_t kRecordOverhead = 64;

// Messages handed over wait per topic: a newer one replaces an older one on
// the same topic, and the order is the order the topics first came in.
void MergeByTopic(QList<MqttMessage>& pending, const QList<MqttMessage>& newer) {
  for (const MqttMessage& m : newer) {
    auto same = std::find_if(pending.begin(), pending.end(), [&](const MqttMessage& p) { return p.topic == m.topic; });
    if (same != pending.end())
      *same = m;
    else
      pending.append(m);
  }
}

// True once the TCP connection behind `fd` is up.
bool Established(int fd) {
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  return getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0;
}

}  // namespace

// One configuration's connection on its own thread. Shared between the
// publisher and the thread, so a connection that is being closed can finish
// on its own after the publisher has moved on.
class MqttPublisher::Connection {
 public:
  using PostFn = std::function<void(const MqttStatus&)>;
  // Tells the publisher's thread that a subscribed message waits in the mailbox.
  using MailFn = std::function<void()>;

  // The newest message on the subscription, until the publisher takes it.
  struct Mailbox {
    std::mutex mutex;
    std::optional<QByteArray> payload;
  };

  Connection(Mode mode, MqttSettings settings, QString deviceId, std::optional<Barometer> barometer, int firstRetryMs,
             int maxRetryMs, PostFn post, std::shared_ptr<Mailbox> mailbox, MailFn mail)
      : mode_(mode),
        settings_(std::move(settings)),
        deviceId_(std::move(deviceId)),
        barometer_(std::move(barometer)),
        subscribeTopic_(barometer_ ? barometer_->subscribeTopic.toUtf8() : QByteArray()),
        firstRetry_(firstRetryMs),
        maxRetry_(maxRetryMs),
        post_(std::move(post)),
        mailbox_(std::move(mailbox)),
        mail_(std::move(mail)),
        wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

  ~Connection() {
    if (wake_ >= 0) close(wake_);
  }

  // Runs on `worker` once the connections handed to it before have ended.
  static void Start(const std::shared_ptr<Connection>& self, platform::SerialWorker& worker) {
    worker.Post([self] { self->Run(); });
  }

  // The sensor's availability, sent now when connected and at every connect.
  void OfferAvailability(bool available) {
    {
      std::lock_guard lock(mutex_);
      available_ = available;
      availabilityDue_ = true;
    }
    Wake();
  }

  void Offer(const QList<MqttMessage>& messages) {
    {
      std::lock_guard lock(mutex_);
      MergeByTopic(pending_, messages);
    }
    Wake();
  }

  // Asks the thread to send "offline", disconnect and end. With `wait`,
  // returns when it has ended or after the flush time and a little more.
  void Close(bool wait) {
    post_silenced_ = true;
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    Wake();
    if (!wait) return;
    std::unique_lock lock(mutex_);
    doneChanged_.wait_for(lock, kCloseFlushTime + std::chrono::milliseconds(500), [this] { return done_; });
  }

 private:
  void Wake() {
    const uint64_t one = 1;
    if (wake_ >= 0) (void)!write(wake_, &one, sizeof one);
  }

  void Post(const MqttStatus& status) {
    if (!post_silenced_) post_(status);
  }

  bool Stopping() {
    std::lock_guard lock(mutex_);
    return stop_;
  }

  QString Topic(const char* leaf) const { return settings_.topicPrefix + '/' + QLatin1String(leaf); }

  bool Send(const MqttMessage& m, int* mid = nullptr) {
    const QByteArray topic = m.topic.toUtf8();
    return mosquitto_publish(mosq_, mid, topic.constData(), int(m.payload.size()), m.payload.constData(), m.qos,
                             m.retain) == MOSQ_ERR_SUCCESS;
  }

  // Library callbacks, all on this connection's thread.
  static void OnConnect(mosquitto*, void* obj, int rc) { static_cast<Connection*>(obj)->Connected(rc); }
  static void OnDisconnect(mosquitto*, void* obj, int rc) { static_cast<Connection*>(obj)->Disconnected(rc); }
  static void OnPublish(mosquitto*, void* obj, int mid) { static_cast<Connection*>(obj)->Published(mid); }
  static void OnMessage(mosquitto*, void* obj, const mosquitto_message* m) {
    static_cast<Connection*>(obj)->Received(*m);
  }

  // A whole message from the broker. One on the subscription gives the
  // guard its bytes back and goes to the mailbox; anything else the broker
  // sends unasked counts against its allowance.
  void Received(const mosquitto_message& m) {
    if (subscribeTopic_.isEmpty() || m.topic == nullptr || subscribeTopic_ != m.topic) return;
    if (m.payloadlen < 0 || m.payloadlen > kMaxIncomingPacket) return;
    guard_.Refund(kPacketOverhead + subscribeTopic_.size() + m.payloadlen + kRecordOverhead);
    if (m.payloadlen > kMaxSubscribedPayload) return;
    bool tell = false;
    {
      std::lock_guard lock(mailbox_->mutex);
      tell = !mailbox_->payload.has_value();
      mailbox_->payload = QByteArray(static_cast<const char*>(m.payload), m.payloadlen);
    }
    if (tell && !post_silenced_) mail_();
  }

  void Connected(int rc) {
    if (rc != 0) {
      refusal_ = rc;
      Post(RefusalStatus(rc));
      return;
    }
    connected_ = true;
    refusal_ = 0;
    retry_ = firstRetry_;
    if (mode_ == Mode::Test) {
      const MqttMessage probe{
          Topic("test"), "Kestrova test " + QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1(), false, 1};
      if (!Send(probe, &testMid_)) testMid_ = -1;
      return;
    }
    Send({MqttStatusTopic(settings_.topicPrefix), kMqttOnline, true, 1});
    {
      std::lock_guard lock(mutex_);
      availabilityDue_ = true;
    }
    SendAvailability();
    const bool remove = !settings_.discovery;
    const QList<MqttMessage> discovery =
        barometer_ ? MqttDiscoveryMessages(settings_.topicPrefix, deviceId_, remove, barometer_->discovery)
                   : MqttDiscoveryMessages(settings_.topicPrefix, deviceId_, remove);
    for (const MqttMessage& m : discovery) Send(m);
    if (!subscribeTopic_.isEmpty()) mosquitto_subscribe(mosq_, nullptr, subscribeTopic_.constData(), 0);
    Post({MqttStatus::Kind::Connected, 0, {}, 0});
  }

  void Disconnected(int rc) {
    connected_ = false;
    lostCode_ = rc;
  }

  void Published(int mid) {
    if (mid == closingMid_) closingAcked_ = true;
    if (mode_ == Mode::Test && mid == testMid_) {
      testDone_ = true;
      Post({MqttStatus::Kind::TestSent, 0, {}, 0});
    }
  }

  void SendAvailability() {
    bool available = false;
    {
      std::lock_guard lock(mutex_);
      if (!availabilityDue_) return;
      availabilityDue_ = false;
      available = available_;
    }
    if (!Send(MqttAvailabilityMessage(settings_.topicPrefix, available))) {
      // Lost in between: sent again at the reconnect.
      std::lock_guard lock(mutex_);
      availabilityDue_ = true;
    }
  }

  void SendPending() {
    QList<MqttMessage> messages;
    {
      std::lock_guard lock(mutex_);
      if (pending_.isEmpty()) return;
      messages.swap(pending_);
    }
    for (const MqttMessage& m : messages) {
      if (!Send(m)) {
        // Lost in between: keep what was not sent for the reconnect, unless
        // something newer on its topic has come meanwhile.
        std::lock_guard lock(mutex_);
        QList<MqttMessage> kept = messages.mid(messages.indexOf(m));
        MergeByTopic(kept, pending_);
        pending_ = kept;
        return;
      }
    }
  }

  bool Setup() {
    const QByteArray host = settings_.host.toUtf8();
    mosq_ = mosquitto_new(nullptr, true, this);
    if (mosq_ == nullptr) return false;
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(mosq_, &OnConnect);
    mosquitto_disconnect_callback_set(mosq_, &OnDisconnect);
    mosquitto_publish_callback_set(mosq_, &OnPublish);
    mosquitto_message_callback_set(mosq_, &OnMessage);
    // The packets of a plain connection can be read on their way in.
    if (!settings_.useTls) guard_.SetPacketBound(kMaxIncomingPacket);
    if (!settings_.user.isEmpty()) {
      const QByteArray user = settings_.user.toUtf8();
      const QByteArray password = settings_.password.toUtf8();
      mosquitto_username_pw_set(mosq_, user.constData(), password.isEmpty() ? nullptr : password.constData());
    }
    if (mode_ == Mode::Station) {
      const QByteArray status = MqttStatusTopic(settings_.topicPrefix).toUtf8();
      mosquitto_will_set(mosq_, status.constData(), int(qstrlen(kMqttOffline)), kMqttOffline, 1, true);
    }
    if (settings_.useTls) {
      int rc = mosquitto_tls_set(mosq_, nullptr, kSystemCertificates, nullptr, nullptr, nullptr);
      if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_tls_opts_set(mosq_, 1 /* verify the peer */, nullptr, nullptr);
      if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_tls_insecure_set(mosq_, false);
      if (rc != MOSQ_ERR_SUCCESS) {
        Post({MqttStatus::Kind::TlsFailed, rc, QString::fromUtf8(mosquitto_strerror(rc)), 0,
              MqttStatus::Cause::Certificates});
        return false;
      }
    }
    (void)host;
    return true;
  }

  // Reports a failed or lost connection and sets the next attempt.
  void ScheduleRetry(int rc, Clock::time_point now) { ScheduleRetry(FailureStatus(rc, errno), now); }
  void ScheduleRetry(MqttStatus failure, Clock::time_point now) {
    connected_ = false;
    guardPending_ = false;
    if (mode_ == Mode::Test) {
      if (refusal_ == 0) Post(failure);
      giveUp_ = true;
      return;
    }
    nextAttempt_ = now + std::chrono::milliseconds(retry_);
    failure.retrySeconds = (retry_ + 999) / 1000;
    if (refusal_ == 0) Post(failure);
    refusal_ = 0;
    retry_ = std::min(retry_ * 2, maxRetry_);
  }

  // Puts the guard between libmosquitto and the broker as soon as the TCP
  // connection of an attempt is up, before anything the broker sent is read.
  // False when it cannot be done; the attempt then fails.
  bool GuardConnection() {
    const int sock = mosquitto_socket(mosq_);
    if (!guardPending_ || sock < 0 || !Established(sock)) return true;
    guardPending_ = false;
    return guard_.Attach(sock);
  }

  // Ends a connection whose broker sent more than it could owe.
  void DropFloodingBroker() {
    if (mosquitto_socket(mosq_) >= 0) mosquitto_disconnect(mosq_);
    guard_.Detach();
    ScheduleRetry(TooMuchDataStatus(), Clock::now());
  }

  void Run() {
    InitLibraryOnce();
    if (Setup()) Loop();
    if (mosq_ != nullptr) mosquitto_destroy(mosq_);
    mosq_ = nullptr;
    std::lock_guard lock(mutex_);
    done_ = true;
    doneChanged_.notify_all();
  }

  void Loop() {
    const QByteArray host = settings_.host.toUtf8();
    bool attempted = false;
    nextAttempt_ = Clock::now();
    std::vector<pollfd> fds;
    while (!Stopping() && !giveUp_ && !testDone_) {
      Clock::time_point now = Clock::now();
      if (mosquitto_socket(mosq_) < 0 && now >= nextAttempt_) {
        guard_.Detach();
        Post({MqttStatus::Kind::Connecting, 0, {}, 0});
        errno = 0;
        const int rc = attempted ? mosquitto_reconnect_async(mosq_)
                                 : mosquitto_connect_async(mosq_, host.constData(), settings_.port, kKeepAliveSeconds);
        attempted = true;
        if (rc != MOSQ_ERR_SUCCESS) {
          ScheduleRetry(rc, Clock::now());
          continue;
        }
        guardPending_ = true;
      }
      if (!GuardConnection()) {
        const int error = errno;
        mosquitto_disconnect(mosq_);
        ScheduleRetry(FailureStatus(MOSQ_ERR_ERRNO, error), Clock::now());
        continue;
      }
      const int sock = mosquitto_socket(mosq_);
      fds.assign({{wake_, POLLIN, 0}});
      if (sock >= 0) fds.push_back({sock, short(POLLIN | (mosquitto_want_write(mosq_) ? POLLOUT : 0)), 0});
      guard_.AddPollFds(fds);
      int timeout = 1000;
      if (sock < 0) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextAttempt_ - Clock::now()).count();
        timeout = int(std::clamp<long long>(wait, 0, 1000));
      }
      poll(fds.data(), fds.size(), timeout);
      if (fds[0].revents & POLLIN) {
        uint64_t count;
        (void)!read(wake_, &count, sizeof count);
      }
      guard_.Pump();
      if (guard_.Exceeded()) {
        DropFloodingBroker();
        continue;
      }
      if (sock >= 0) {
        const short revents = fds[1].revents;
        int rc = MOSQ_ERR_SUCCESS;
        // Until the guard stands between, nothing is read but a failure.
        const bool mayRead = !guardPending_ || (revents & (POLLERR | POLLHUP));
        if (mayRead && (revents & (POLLIN | POLLERR | POLLHUP))) rc = mosquitto_loop_read(mosq_, 1);
        if (rc == MOSQ_ERR_SUCCESS && (revents & POLLOUT) && mosquitto_socket(mosq_) >= 0)
          rc = mosquitto_loop_write(mosq_, 1);
        if (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(mosq_) >= 0) rc = mosquitto_loop_misc(mosq_);
        if (connected_ && mode_ == Mode::Station) SendAvailability();
        if (connected_) SendPending();
        // Write what was just queued without waiting for the next round.
        if (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(mosq_) >= 0 && mosquitto_want_write(mosq_))
          rc = mosquitto_loop_write(mosq_, 1);
        guard_.Pump();
        if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(mosq_) < 0) {
          if (mosquitto_socket(mosq_) >= 0) mosquitto_disconnect(mosq_);
          ScheduleRetry(rc != MOSQ_ERR_SUCCESS ? rc : lostCode_, Clock::now());
        }
      }
    }
    Finish();
  }

  // A clean end: "offline" (the broker sends no last will for it), then
  // DISCONNECT. Waiting for the broker to acknowledge "offline" tells that
  // everything before it was read; closing the socket with the broker's
  // acknowledgements still unread would reset the connection and could drop
  // what the broker had not read yet.
  void Finish() {
    const Clock::time_point until = Clock::now() + kCloseFlushTime;
    if (connected_ && mode_ == Mode::Station &&
        Send({MqttStatusTopic(settings_.topicPrefix), kMqttOffline, true, 1}, &closingMid_)) {
      while (!closingAcked_ && Pump(until)) {
      }
    }
    if (mosquitto_socket(mosq_) >= 0) {
      mosquitto_disconnect(mosq_);
      // The library closes the socket once DISCONNECT is written.
      while (Pump(until)) {
      }
    }
    // What the library wrote last still has to reach the broker.
    guard_.Flush(until);
  }

  // One round of reading and writing; false when the socket is closed or
  // the time is up.
  bool Pump(Clock::time_point until) {
    const int sock = mosquitto_socket(mosq_);
    if (sock < 0 || Clock::now() >= until) return false;
    std::vector<pollfd> fds{{sock, short(POLLIN | (mosquitto_want_write(mosq_) ? POLLOUT : 0)), 0}};
    guard_.AddPollFds(fds);
    poll(fds.data(), fds.size(), 50);
    guard_.Pump();
    if (guard_.Exceeded()) return false;
    if ((fds[0].revents & (POLLIN | POLLERR | POLLHUP)) && mosquitto_loop_read(mosq_, 1) != MOSQ_ERR_SUCCESS)
      return false;
    if (mosquitto_socket(mosq_) >= 0 && mosquitto_want_write(mosq_) &&
        mosquitto_loop_write(mosq_, 1) != MOSQ_ERR_SUCCESS)
      return false;
    guard_.Pump();
    return mosquitto_socket(mosq_) >= 0;
  }

  const Mode mode_;
  const MqttSettings settings_;
  const QString deviceId_;
  const std::optional<Barometer> barometer_;
  const QByteArray subscribeTopic_;
  const int firstRetry_;
  const int maxRetry_;
  PostFn post_;
  const std::shared_ptr<Mailbox> mailbox_;
  MailFn mail_;
  std::atomic<bool> post_silenced_{false};
  const int wake_;

  std::mutex mutex_;
  std::condition_variable doneChanged_;
  QList<MqttMessage> pending_;    // guarded by mutex_
  bool stop_ = false;             // guarded by mutex_
  bool available_ = false;        // guarded by mutex_
  bool availabilityDue_ = false;  // guarded by mutex_
  bool done_ = false;             // guarded by mutex_

  // Thread-only state.
  mosquitto* mosq_ = nullptr;
  BrokerGuard guard_;
  bool guardPending_ = false;  // an attempt's connection is not guarded yet
  bool connected_ = false;
  bool giveUp_ = false;
  bool testDone_ = false;
  int testMid_ = -1;
  int closingMid_ = -1;
  bool closingAcked_ = false;
  int refusal_ = 0;
  int lostCode_ = MOSQ_ERR_CONN_LOST;
  int retry_ = firstRetry_;
  Clock::time_point nextAttempt_;
};

MqttPublisher::MqttPublisher(Mode mode, QObject* parent) : QObject(parent), mode_(mode) {}

MqttPublisher::~MqttPublisher() {
  if (connection_) connection_->Close(/*wait=*/true);
}

void MqttPublisher::SetRetryDelays(int firstMs, int maxMs) {
  firstRetryMs_ = std::max(1, firstMs);
  maxRetryMs_ = std::max(firstRetryMs_, maxMs);
}

void MqttPublisher::Stop() {
  if (connection_) connection_->Close(/*wait=*/false);
  connection_.reset();
  running_ = false;
}

void MqttPublisher::Configure(const MqttSettings& settings, const QString& deviceSerial) {
  const bool wanted = settings.enabled && ValidateMqttSettings(settings) == MqttProblem::None;
  if (running_ && wanted && settings == settings_ && deviceSerial == deviceSerial_) return;
  Stop();
  settings_ = settings;
  deviceSerial_ = deviceSerial;
  if (!wanted) {
    SetStatus({MqttStatus::Kind::Off, 0, {}, 0});
    return;
  }
  Start();
}

void MqttPublisher::SetBarometer(const Barometer& barometer) {
  if (barometer_ == barometer) return;
  barometer_ = barometer;
  if (!running_) return;
  Stop();
  Start();
}

void MqttPublisher::Start() {
  QPointer<MqttPublisher> self(this);
  auto post = [self](const MqttStatus& status) {
    QObject* target = QCoreApplication::instance();
    if (target == nullptr) return;
    QMetaObject::invokeMethod(
        target,
        [self, status] {
          if (self) self->SetStatus(status);
        },
        Qt::QueuedConnection);
  };
  auto mailbox = std::make_shared<Connection::Mailbox>();
  auto mail = [self, mailbox] {
    QObject* target = QCoreApplication::instance();
    if (target == nullptr) return;
    QMetaObject::invokeMethod(
        target,
        [self, mailbox] {
          std::optional<QByteArray> payload;
          {
            std::lock_guard lock(mailbox->mutex);
            payload.swap(mailbox->payload);
          }
          if (self && payload) emit self->subscribedMessage(*payload);
        },
        Qt::QueuedConnection);
  };
  connection_ = std::make_shared<Connection>(mode_, settings_, MqttDeviceId(deviceSerial_, QSysInfo::machineHostName()),
                                             mode_ == Mode::Station ? barometer_ : std::nullopt, firstRetryMs_,
                                             maxRetryMs_, std::move(post), std::move(mailbox), std::move(mail));
  running_ = true;
  connection_->OfferAvailability(sensorAvailable_);
  SetStatus({MqttStatus::Kind::Connecting, 0, {}, 0});
  Connection::Start(connection_, worker_);
}

void MqttPublisher::SetSensorAvailable(bool available) {
  if (available == sensorAvailable_) return;
  sensorAvailable_ = available;
  if (connection_ && mode_ == Mode::Station) connection_->OfferAvailability(available);
}

void MqttPublisher::Publish(const Measurement& measurement) {
  if (!connection_ || mode_ != Mode::Station) return;
  if (!MqttPublishDue(settings_.publishInterval, measurement.time.time())) return;
  connection_->Offer(MqttMeasurementMessages(settings_.topicPrefix, measurement));
  emit measurementTaken(IsConnected());
}

void MqttPublisher::Publish(const Measurement& measurement, const MqttBarometerState& barometer) {
  if (!connection_ || mode_ != Mode::Station) return;
  if (MqttPublishDue(settings_.publishInterval, measurement.time.time())) {
    connection_->Offer(MqttMeasurementMessages(settings_.topicPrefix, measurement, barometer));
    emit measurementTaken(IsConnected());
  } else if (barometer.alarmChanged) {
    connection_->Offer({MqttAlarmMessage(settings_.topicPrefix, !barometer.alarms.isEmpty())});
  }
}

void MqttPublisher::PublishAlarm(bool active) {
  if (!connection_ || mode_ != Mode::Station) return;
  connection_->Offer({MqttAlarmMessage(settings_.topicPrefix, active)});
}

void MqttPublisher::SetStatus(const MqttStatus& status) {
  if (status == status_) return;
  status_ = status;
  emit statusChanged(status_);
}

}  // namespace kestrova::publish
