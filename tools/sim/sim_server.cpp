#include "tools/sim/sim_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>

#include "tools/sim/sim_state.h"

namespace kestrova::sim {
namespace {

namespace wire = platform::simwire;
using Clock = std::chrono::steady_clock;

constexpr int kListenBacklog = 16;

void Complain(const std::string& text) { std::fprintf(stderr, "kestrova-sensor-sim: %s\n", text.c_str()); }

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// mkdir -p, new folders private to the user.
bool MakeDirectories(const std::string& dir, std::string& error) {
  for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos != dir.size() && dir[pos] != '/') continue;
    const std::string part = dir.substr(0, pos);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = Errno(part);
      return false;
    }
  }
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = dir + ": not a directory";
    return false;
  }
  return true;
}

bool FillAddress(const std::string& path, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// True when a process accepts connections at the socket `path`.
bool SomeoneAnswers(const std::string& path) {
  sockaddr_un addr;
  if (!FillAddress(path, addr)) return false;
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
  close(fd);
  return answers;
}

struct Pending {
  Clock::time_point due;
  Report answer;
};

struct Connection {
  int fd = -1;
  int answered = 0;
  int received = 0;
  std::deque<Pending> late;  // answers held back by the late fault, oldest first
};

class Server {
 public:
  Server(const Options& options, OffsetCodes offsets) : options_(options), model_(options.model, offsets) {
    std::string dir = options.dir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    dir_ = dir;
    path_ = (dir == "/" ? "" : dir) + "/" + options.name;
    lockPath_ = wire::LockFilePath(path_);
  }

  ~Server() {
    for (Connection& c : connections_) Close(c);
    if (listenFd_ >= 0) close(listenFd_);
    if (signalFd_ >= 0) close(signalFd_);
  }

  bool Publish(std::string& error);
  void Run();
  void Unpublish();

 private:
  void Accept();
  void Serve(Connection& c);
  void HandleReport(Connection& c, const Report& report);
  void Deliver(Connection& asker, const Report& answer);
  void SendReport(Connection& c, const Report& report);
  void Send(Connection& c, const std::uint8_t* data, std::size_t size);
  void Close(Connection& c);
  void DeliverDue();
  int NextTimeoutMs() const;
  double Seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

  const Options& options_;
  SensorModel model_;
  std::string dir_;
  std::string path_;
  std::string lockPath_;
  int listenFd_ = -1;
  int signalFd_ = -1;
  dev_t publishedDevice_ = 0;
  ino_t publishedInode_ = 0;
  bool published_ = false;
  Clock::time_point start_ = Clock::now();
  std::list<Connection> connections_;
};

bool Server::Publish(std::string& error) {
  if (!MakeDirectories(dir_, error)) return false;
  sockaddr_un addr;
  const std::string temp = (dir_ == "/" ? "" : dir_) + "/.sim" + std::to_string(getpid());
  if (!FillAddress(path_, addr) || !FillAddress(temp, addr)) {
    error = path_ + ": path too long for a socket";
    return false;
  }

  struct stat st {};
  if (lstat(path_.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      error = path_ + " exists and is not a simulated device";
      return false;
    }
    if (SomeoneAnswers(path_)) {
      error = "a simulated sensor already answers at " + path_;
      return false;
    }
    unlink(path_.c_str());  // left behind by a simulator that did not end cleanly
  }

  // Signals are taken through a descriptor in the poll loop, so that the
  // entry is always removed at the end.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stopSignals, s);
  sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  signalFd_ = signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signalFd_ < 0) {
    error = Errno("signalfd");
    return false;
  }

  // The file the hosts lock for each exchange is there before the entry is.
  const int lockFd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd < 0) {
    error = Errno(lockPath_);
    return false;
  }
  close(lockFd);

  // Bound and listening under a hidden name first, then published under the
  // device's name: whoever sees the entry can connect at once.
  listenFd_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd_ < 0) {
    error = Errno("socket");
    return false;
  }
  unlink(temp.c_str());
  FillAddress(temp, addr);
  if (bind(listenFd_, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0 ||
      listen(listenFd_, kListenBacklog) != 0) {
    error = Errno(temp);
    unlink(temp.c_str());
    return false;
  }
  // link() never replaces an entry that another simulator published meanwhile.
  int linked = link(temp.c_str(), path_.c_str());
  int linkErrno = errno;
  if (linked != 0 && linkErrno != EEXIST) {
    // A file system without hard links for sockets: rename after one more look.
    if (lstat(path_.c_str(), &st) != 0 && errno == ENOENT) {
      linked = rename(temp.c_str(), path_.c_str());
      linkErrno = errno;
    } else {
      linkErrno = EEXIST;
    }
  }
  unlink(temp.c_str());
  if (linked != 0) {
    errno = linkErrno;
    error = linkErrno == EEXIST ? "a simulated sensor already answers at " + path_ : Errno(path_);
    return false;
  }
  if (lstat(path_.c_str(), &st) == 0) {
    publishedDevice_ = st.st_dev;
    publishedInode_ = st.st_ino;
  }
  published_ = true;
  start_ = Clock::now();
  return true;
}

void Server::Unpublish() {
  if (!published_) return;
  // Only our own entry: never one that replaced it.
  struct stat st {};
  if (lstat(path_.c_str(), &st) == 0 && st.st_dev == publishedDevice_ && st.st_ino == publishedInode_) {
    unlink(path_.c_str());
    unlink(lockPath_.c_str());
  }
  published_ = false;
}

void Server::Run() {
  std::fprintf(stderr, "simulated sensor at %s\n", path_.c_str());
  std::vector<pollfd> fds;
  std::vector<Connection*> owners;
  for (;;) {
    fds.clear();
    owners.clear();
    fds.push_back({signalFd_, POLLIN, 0});
    fds.push_back({listenFd_, POLLIN, 0});
    for (Connection& c : connections_) {
      fds.push_back({c.fd, POLLIN, 0});
      owners.push_back(&c);
    }
    int ready = poll(fds.data(), fds.size(), NextTimeoutMs());
    if (ready < 0 && errno != EINTR) {
      Complain(Errno("poll"));
      return;
    }
    if (ready > 0) {
      if (fds[0].revents != 0) return;  // SIGTERM, SIGINT or SIGHUP
      if (fds[1].revents != 0) Accept();
      for (std::size_t i = 2; i < fds.size(); ++i) {
        if (fds[i].revents != 0) Serve(*owners[i - 2]);
      }
    }
    DeliverDue();
    connections_.remove_if([](const Connection& c) { return c.fd < 0; });
  }
}

void Server::Accept() {
  for (;;) {
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;  // EAGAIN: all taken; anything else: try at the next wake-up
    connections_.emplace_back().fd = fd;
  }
}

void Server::Serve(Connection& c) {
  std::uint8_t packet[wire::kMaxPacket];
  while (c.fd >= 0) {
    ssize_t got = recv(c.fd, packet, sizeof(packet), MSG_DONTWAIT);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) Close(c);
      return;
    }
    if (got == 0) {  // the host closed the device
      Close(c);
      return;
    }
    if (packet[0] == static_cast<std::uint8_t>(wire::kWrite) &&
        static_cast<std::size_t>(got) == wire::kReportPacketSize) {
      Report report{};
      std::copy(packet + 1, packet + wire::kReportPacketSize, report.begin());
      HandleReport(c, report);
    } else if (packet[0] == static_cast<std::uint8_t>(wire::kInfo)) {
      // Attributes and strings come from the USB descriptors and are
      // answered whatever the report fault.
      const auto info = wire::EncodeInfo(options_.info);
      Send(c, info.data(), info.size());
    }
    // Anything else is not part of the wire and is ignored.
  }
}

void Server::HandleReport(Connection& c, const Report& report) {
  ++c.received;
  if (options_.fault == Fault::Silent) return;
  if (options_.fault == Fault::Drop && c.answered >= options_.dropAfter) {
    Close(c);
    return;
  }
  const Report answer = model_.Answer(report, Seconds());
  if (model_.OffsetsWritten() && !options_.stateFile.empty()) {
    std::string error;
    if (!SaveOffsetState(options_.stateFile, model_.Offsets(), error)) {
      Complain("cannot keep the offsets: " + error);
    }
  }
  if (options_.fault == Fault::Late && c.received > options_.lateAfter) {
    c.late.push_back({Clock::now() + std::chrono::milliseconds(options_.lateMs), answer});
    return;
  }
  Deliver(c, answer);
  ++c.answered;
  if (options_.fault == Fault::Drop && c.answered >= options_.dropAfter) Close(c);
}

void Server::Deliver(Connection& asker, const Report& answer) {
  if (options_.sharedReports) {
    // Queued on every other connection before the asker's, as the kernel
    // queues a report on every open file before any reader wakes: once the
    // asker has its answer, every other connection has it too.
    for (Connection& other : connections_) {
      if (&other != &asker && other.fd >= 0) SendReport(other, answer);
    }
  }
  SendReport(asker, answer);
}

void Server::SendReport(Connection& c, const Report& report) {
  std::uint8_t packet[wire::kReportPacketSize];
  packet[0] = static_cast<std::uint8_t>(wire::kReport);
  std::copy(report.begin(), report.end(), packet + 1);
  Send(c, packet, sizeof(packet));
}

void Server::Send(Connection& c, const std::uint8_t* data, std::size_t size) {
  if (c.fd < 0) return;
  ssize_t sent;
  do {
    sent = send(c.fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (sent < 0 && errno == EINTR);
  // A host that does not read finds its queue full (EAGAIN): the report is
  // lost, as with a real device. A host that went away is closed.
  if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) Close(c);
}

void Server::Close(Connection& c) {
  if (c.fd >= 0) close(c.fd);
  c.fd = -1;
  c.late.clear();
}

void Server::DeliverDue() {
  const auto now = Clock::now();
  for (Connection& c : connections_) {
    while (c.fd >= 0 && !c.late.empty() && c.late.front().due <= now) {
      const Report answer = c.late.front().answer;
      c.late.pop_front();
      Deliver(c, answer);
      ++c.answered;
    }
  }
}

int Server::NextTimeoutMs() const {
  std::optional<Clock::time_point> next;
  for (const Connection& c : connections_) {
    if (c.fd >= 0 && !c.late.empty() && (!next || c.late.front().due < *next)) next = c.late.front().due;
  }
  if (!next) return -1;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
  return ms > 0 ? static_cast<int>(ms) : 0;
}

}  // namespace

int RunSimulator(const Options& options) {
  std::string error;
  OffsetCodes offsets;
  if (!options.stateFile.empty()) {
    auto loaded = LoadOffsetState(options.stateFile, error);
    if (!loaded) {
      Complain(error);
      return 1;
    }
    offsets = *loaded;
  }
  Server server(options, offsets);
  if (!server.Publish(error)) {
    Complain(error);
    return 1;
  }
  server.Run();
  server.Unpublish();
  return 0;
}

}  // namespace kestrova::sim
