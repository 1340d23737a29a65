// The publisher against brokers that misbehave on purpose, written here
// byte by byte: one that announces a packet of the largest length MQTT
// allows and sends it (the station must not take it in, and must go on
// publishing when the broker behaves again), and one that refuses the
// connection with each code.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimeZone>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "publish/mqtt/mqtt_publisher.h"

using namespace kestrova::publish;

namespace {

constexpr int kWait = 10000;
// The largest remaining length MQTT can express, a little over 256 MB.
constexpr long long kAnnouncedLength = 268435455;

struct Packet {
  std::uint8_t type = 0;  // the fixed header's first byte
  std::string body;
};

bool ReadAll(int fd, char* into, std::size_t size) {
  while (size > 0) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kWait) <= 0) return false;
    const ssize_t n = recv(fd, into, size, 0);
    if (n <= 0) return false;
    into += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// One whole packet; nullopt when the peer closed or went quiet.
std::optional<Packet> ReadPacket(int fd) {
  Packet packet;
  char byte = 0;
  if (!ReadAll(fd, &byte, 1)) return std::nullopt;
  packet.type = static_cast<std::uint8_t>(byte);
  std::size_t length = 0;
  for (int shift = 0;; shift += 7) {
    if (shift > 21 || !ReadAll(fd, &byte, 1)) return std::nullopt;
    length |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  packet.body.resize(length);
  if (length > 0 && !ReadAll(fd, packet.body.data(), length)) return std::nullopt;
  return packet;
}

bool SendBytes(int fd, const std::string& bytes) {
  return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// A broker on loopback. Its first client gets the connection accepted, then
// a PUBLISH announcing kAnnouncedLength bytes, and then those bytes as fast
// as it takes them; or, with `refusal`, the connection refused with that
// code. Every later client gets a plain broker: CONNACK, PUBACK for each
// PUBLISH, PINGRESP.
class FakeBroker {
 public:
  explicit FakeBroker(std::optional<int> refusal = std::nullopt, long long announced = kAnnouncedLength)
      : refusal_(refusal), announced_(announced) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listen_, 4) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
      return;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~FakeBroker() {
    stop_ = true;
    shutdown(listen_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    close(listen_);
  }

  int Port() const { return port_; }
  bool FloodEnded() const { return floodEnded_; }
  // How much of the flood the client's connection took in before it was
  // closed, and whether it was closed at all (rather than left unread).
  long long FloodTaken() const { return floodTaken_; }
  bool FloodCutOff() const { return floodCutOff_; }
  std::vector<std::string> Topics() {
    std::lock_guard lock(mutex_);
    return topics_;
  }

 private:
  void Run() {
    for (int client = 0; !stop_; ++client) {
      const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      if (client == 0 && refusal_)
        Refuse(fd);
      else if (client == 0)
        Flood(fd);
      else
        Serve(fd);
      close(fd);
    }
  }

  void Flood(int fd) {
    if (ReadPacket(fd)) {
      // A client that neither reads nor closes would block the sends for ever.
      timeval patience{5, 0};
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
      SendBytes(fd, std::string("\x20\x02\x00\x00", 4));
      std::string header("\x30", 1);
      for (long long left = announced_;;) {  // the remaining length, seven bits a byte
        const char byte = static_cast<char>(left & 0x7F);
        left >>= 7;
        header += left > 0 ? static_cast<char>(byte | 0x80) : byte;
        if (left == 0) break;
      }
      SendBytes(fd, header);
      const std::string chunk(64 * 1024, 'x');
      long long sent = 0;
      while (sent < announced_ && !stop_) {
        const ssize_t n = send(fd, chunk.data(), std::min<std::size_t>(chunk.size(), announced_ - sent), MSG_NOSIGNAL);
        if (n <= 0) {
          floodCutOff_ = errno == EPIPE || errno == ECONNRESET;
          break;
        }
        sent += n;
      }
      floodTaken_ = sent;
    }
    floodEnded_ = true;
  }

  void Refuse(int fd) {
    if (!ReadPacket(fd)) return;
    SendBytes(fd, std::string("\x20\x02\x00", 3) + static_cast<char>(*refusal_));
    ReadPacket(fd);  // until the client closes
  }

  void Serve(int fd) {
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 100) == 0) continue;
      const auto packet = ReadPacket(fd);
      if (!packet) return;
      switch (packet->type & 0xF0) {
        case 0x10:  // CONNECT
          SendBytes(fd, std::string("\x20\x02\x00\x00", 4));
          break;
        case 0x30: {  // PUBLISH
          const std::string& b = packet->body;
          if (b.size() < 2) return;
          const std::size_t topicLength = (static_cast<std::uint8_t>(b[0]) << 8) | static_cast<std::uint8_t>(b[1]);
          {
            std::lock_guard lock(mutex_);
            topics_.push_back(b.substr(2, topicLength));
          }
          if ((packet->type & 0x06) != 0 && b.size() >= 4 + topicLength)
            SendBytes(fd, std::string("\x40\x02", 2) + b.substr(2 + topicLength, 2));  // PUBACK
          break;
        }
        case 0xC0:  // PINGREQ
          SendBytes(fd, std::string("\xD0\x00", 2));
          break;
        case 0xE0:  // DISCONNECT
          return;
        default: break;
      }
    }
  }

  const std::optional<int> refusal_;
  const long long announced_;
  int listen_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_ = false;
  std::atomic<bool> floodEnded_ = false;
  std::atomic<bool> floodCutOff_ = false;
  std::atomic<long long> floodTaken_ = 0;
  std::mutex mutex_;
  std::vector<std::string> topics_;
};

// The process's peak resident size since the last ResetPeakResident(), in
// kilobytes; nullopt when the system does not tell.
std::optional<long> PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return std::nullopt;
}
bool ResetPeakResident() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

MqttSettings Settings(int port) {
  MqttSettings settings = DefaultMqttSettings();
  settings.enabled = true;
  settings.host = "127.0.0.1";
  settings.port = port;
  settings.topicPrefix = "wx";
  return settings;
}

template <typename Done>
bool WaitUntil(Done done, int timeoutMs = kWait) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

}  // namespace

TEST(MqttFakeBroker, AnnouncedHugePacketIsCutOffAndPublishingGoesOn) {
  FakeBroker broker;
  ASSERT_NE(broker.Port(), 0);
  const bool peakKnown = ResetPeakResident() && PeakResidentKb().has_value();
  const long peakBefore = peakKnown ? *PeakResidentKb() : 0;

  MqttPublisher publisher;
  publisher.SetRetryDelays(50, 200);
  std::vector<MqttStatus> statuses;
  QObject::connect(&publisher, &MqttPublisher::statusChanged,
                   [&](const MqttStatus& status) { statuses.push_back(status); });
  publisher.Configure(Settings(broker.Port()), "SN1");

  ASSERT_TRUE(WaitUntil([&] { return broker.FloodEnded(); }));
  EXPECT_TRUE(broker.FloodCutOff()) << "the station closed the connection rather than stop reading";
  // What the connection took in lies in the socket buffers of both ends and
  // the guard's allowance; the announced length never arrives.
  EXPECT_LT(broker.FloodTaken(), 16LL << 20) << broker.FloodTaken() << " bytes taken";
  if (peakKnown) {
    EXPECT_LT(*PeakResidentKb() - peakBefore, 16 * 1024) << "kB more resident at the peak";
  }

  // Reported as the broker's fault, then retried; the broker now behaves. (The
  // first connection may have been reported as up before the flood came.)
  const auto reconnected = [&] {
    const auto lost = std::find_if(statuses.begin(), statuses.end(),
                                   [](const MqttStatus& s) { return s.kind == MqttStatus::Kind::Unreachable; });
    return lost != statuses.end() && publisher.IsConnected();
  };
  ASSERT_TRUE(WaitUntil(reconnected));
  std::vector<MqttStatus::Cause> failures;
  for (const MqttStatus& s : statuses)
    if (s.kind == MqttStatus::Kind::Unreachable) failures.push_back(s.cause);
  EXPECT_EQ(failures, std::vector<MqttStatus::Cause>{MqttStatus::Cause::TooMuchData});

  publisher.Publish(
      {QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0), QTimeZone::utc()), 1013.25, 21.5, Trend::Right, Trend::Up});
  EXPECT_TRUE(WaitUntil([&] {
    for (const std::string& topic : broker.Topics())
      if (topic == "wx/pressure") return true;
    return false;
  })) << "a measurement reaches the broker after the reconnect";
}

// The broker's refusal codes of MQTT 3.1.1, each as its own cause; the
// library's text stays with it as the detail.
TEST(MqttFakeBroker, RefusalsAreReportedByCause) {
  using K = MqttStatus::Kind;
  using C = MqttStatus::Cause;
  const struct {
    int code;
    K kind;
    C cause;
  } cases[] = {
      {1, K::Refused, C::ProtocolVersion}, {2, K::Refused, C::ClientId}, {3, K::Refused, C::BrokerUnavailable},
      {4, K::AuthRefused, C::None},        {5, K::AuthRefused, C::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    FakeBroker broker(c.code);
    ASSERT_NE(broker.Port(), 0);
    MqttPublisher publisher(MqttPublisher::Mode::Test);
    publisher.Configure(Settings(broker.Port()));
    ASSERT_TRUE(WaitUntil([&] { return publisher.Status().kind == c.kind; })) << int(publisher.Status().kind);
    EXPECT_EQ(publisher.Status().cause, c.cause);
    EXPECT_EQ(publisher.Status().code, c.code);
  }
}

// A packet a little over the bound on a plain connection (far below the
// allowance) is cut at its header, with a subscription or without: the
// length a broker announces is never taken in.
TEST(MqttFakeBroker, APacketOverTheBoundIsCutAtItsHeader) {
  for (const bool subscribed : {false, true}) {
    SCOPED_TRACE(subscribed ? "subscribed" : "not subscribed");
    FakeBroker broker(std::nullopt, MqttPublisher::kMaxIncomingPacket + 100);
    ASSERT_NE(broker.Port(), 0);
    MqttPublisher publisher;
    publisher.SetRetryDelays(50, 200);
    if (subscribed) publisher.SetBarometer({{}, "home/outside"});
    std::vector<MqttStatus::Cause> failures;
    QObject::connect(&publisher, &MqttPublisher::statusChanged, [&](const MqttStatus& s) {
      if (s.kind == MqttStatus::Kind::Unreachable) failures.push_back(s.cause);
    });
    publisher.Configure(Settings(broker.Port()), "SN1");
    ASSERT_TRUE(WaitUntil([&] { return !failures.empty(); }));
    EXPECT_EQ(failures.front(), MqttStatus::Cause::TooMuchData);
    EXPECT_TRUE(WaitUntil([&] { return publisher.IsConnected(); })) << "the next connection behaves";
  }
}
