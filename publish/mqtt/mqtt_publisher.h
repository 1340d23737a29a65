// Publishes the station's measurements to an MQTT broker with libmosquitto.
//
// The connection runs on the publisher's serial worker ("mqtt"), one job per
// configuration: it resolves the host, connects, reads, writes and retries
// there, so nothing the window or the measurement tick calls can wait on the
// network. A new configuration's connection starts once the one before has
// said "offline" and ended. (The
// library's socket on a socket notifier of the GUI thread would still leave
// the host-name lookup and the TLS set-up on that thread; the library's own
// loop thread quits for good on some errors and connects from the caller.)
// The thread waits in poll() on the library's socket and on an eventfd that
// Publish() signals, so a measurement goes out at once.
//
// The GUI side only hands over messages: Publish() replaces the one pending
// measurement (while the broker is away only the latest is kept and sent on
// reconnect) and returns. Status changes come back to the GUI thread as
// statusChanged signals. A lost or refused connection is retried after 1 s,
// doubling up to 60 s; a connection that was accepted starts again at 1 s.
//
// On connect the station publishes "online" (retained) on <prefix>/status,
// which also carries "offline" as the broker's last will, whether the sensor
// delivers on <prefix>/availability (retained; "offline" until the first
// measurement, again while the sensor is gone or silent), and the discovery
// configurations (or their removal when discovery is off). Deleting the
// publisher or turning publishing off sends "offline" and disconnects,
// waiting at most one second for that.
//
// A broker is never let send more than it could owe the station (see
// broker_guard.h): one that floods the connection is cut off and reported,
// and the connection is retried as after any loss.
//
// With the barometer (SetBarometer) the measurement's messages carry its
// state, discovery announces its sensors, and the connection subscribes to
// the outdoor temperature topic the user named: each message on it comes
// back as subscribedMessage, the newest only when several come at once.
// Messages handed over wait per topic: one that is not sent yet is replaced
// by a newer one on the same topic only.
//
// The password goes to the library only; it is never part of a status.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "platform/threads/serial_worker.h"
#include "publish/mqtt/mqtt_messages.h"
#include "publish/mqtt/mqtt_settings.h"

namespace kestrova::publish {

// What the publisher reports, as ids and numbers: a view words it in the
// user's language (publish/windows MqttStatusText).
struct MqttStatus {
  enum class Kind {
    Off,          // publishing is off
    Connecting,   // looking up the host and connecting
    Connected,    // the broker accepted the connection
    AuthRefused,  // the broker refused the user name or password
    Refused,      // the broker refused for another reason (cause, code)
    Unreachable,  // no connection, or it was lost; retried (retrySeconds)
    TlsFailed,    // the TLS set-up or the certificate check failed
    TestSent,     // Test: the test message was accepted by the broker
  };
  // Why a connection was refused, could not be made or was lost.
  enum class Cause {
    None,
    ProtocolVersion,    // Refused: the broker does not take MQTT 3.1.1
    ClientId,           // Refused: the broker rejected the client identifier
    BrokerUnavailable,  // Refused: the broker is not available now
    HostNotFound,       // Unreachable: the host name could not be looked up
    ConnectionRefused,  // Unreachable: nothing takes connections at the port
    TimedOut,           // Unreachable: no answer in time
    NoRoute,            // Unreachable: the network or the host cannot be reached
    ConnectionLost,     // Unreachable: the connection broke off
    ProtocolError,      // Unreachable: the broker sent something that is not MQTT
    TooMuchData,        // Unreachable: the broker sent more than it could owe (cut off)
    Certificates,       // TlsFailed: the system's certificates could not be used
    Handshake,          // TlsFailed: the certificate check or the handshake failed
    Other,              // anything else; `detail` says what
  };
  Kind kind = Kind::Off;
  int code = 0;          // CONNACK code, library error number or errno
  QString detail;        // the library's or system's own (English) text for `code`
  int retrySeconds = 0;  // Unreachable: seconds until the next attempt
  Cause cause = Cause::None;

  friend bool operator==(const MqttStatus&, const MqttStatus&) = default;
};

class MqttPublisher : public QObject {
  Q_OBJECT
 public:
  enum class Mode {
    Station,  // the station's publishing: status, last will, discovery, measurements
    Test,     // the window's Test: one attempt, one message on <prefix>/test, then off
  };

  explicit MqttPublisher(Mode mode = Mode::Station, QObject* parent = nullptr);
  ~MqttPublisher() override;

  // Starts publishing with `settings` (when enabled and valid; else turns it
  // off). A change ends the current connection (with "offline") and starts a
  // new one. `deviceSerial` is the sensor's serial number, empty when none:
  // it names the device in the discovery configurations.
  void Configure(const MqttSettings& settings, const QString& deviceSerial = {});

  // Hands over one measurement when publishing is on and its interval is
  // due at the measurement's time. Returns at once.
  void Publish(const Measurement& measurement);
  // The same with the barometer's state; an alarm raised or cleared goes out
  // at once, also when the measurement is not due.
  void Publish(const Measurement& measurement, const MqttBarometerState& barometer);
  // Whether an alarm is active, told between measurements (an alarm that
  // is not about a measurement: the measurements stopped).
  void PublishAlarm(bool active);

  // The barometer's part of the connection: how its sensors are announced,
  // and the topic to subscribe to (empty: none). A change starts the
  // connection anew, as a change of settings does.
  struct Barometer {
    MqttBarometerDiscovery discovery;
    QString subscribeTopic;

    friend bool operator==(const Barometer&, const Barometer&) = default;
  };
  void SetBarometer(const Barometer& barometer);
  // The largest message on the subscribed topic that is taken, and the
  // largest packet a plain connection takes from the broker.
  static constexpr int kMaxSubscribedPayload = 1024;
  static constexpr int kMaxIncomingPacket = 4096;

  // Whether the sensor delivers: the discovered sensors are available while
  // it does. Sent at once when it changes, and at every connect.
  void SetSensorAvailable(bool available);

  const MqttSettings& Settings() const { return settings_; }
  const MqttStatus& Status() const { return status_; }
  bool IsConnected() const { return status_.kind == MqttStatus::Kind::Connected; }

  // Retry delays: first, and the most it grows to (tests shorten them).
  void SetRetryDelays(int firstMs, int maxMs);

 signals:
  void statusChanged(const kestrova::publish::MqttStatus& status);
  // A measurement was taken for publishing (it was due): `sent` while the
  // broker is connected; else it is kept back until it is (the latest only).
  void measurementTaken(bool sent);
  // A message on the subscribed topic (at most kMaxSubscribedPayload bytes).
  void subscribedMessage(const QByteArray& payload);

 private:
  class Connection;
  void Start();
  void Stop();
  void SetStatus(const MqttStatus& status);

  Mode mode_;
  MqttSettings settings_;
  QString deviceSerial_;
  std::optional<Barometer> barometer_;
  bool running_ = false;
  MqttStatus status_;
  int firstRetryMs_ = 1000;
  int maxRetryMs_ = 60000;
  bool sensorAvailable_ = false;
  std::shared_ptr<Connection> connection_;
  // A connection whose host-name lookup hangs is not waited for at the end
  // beyond the close's own wait: it ends on its own.
  platform::SerialWorker worker_{"mqtt", std::chrono::milliseconds(500)};
};

}  // namespace kestrova::publish
