// The station's web server: libmicrohttpd on threads of its own, serving
// the paths of routes.h and the event stream /events from the state the
// StationFeed holds.
//
// Read-only: it answers GET and HEAD (405 for every other method, 413 for a
// request with a body), compares the path with the names it knows and never
// touches a file. The request line and headers must fit in the connection's
// memory (414 or 431 beyond), connections and event-stream clients are
// bounded (503 beyond), and a client that sends nothing for the timeout, or
// never finishes its headers, is dropped.
//
// The station's thread never waits for it: a new measurement reaches the
// event-stream clients through the feed's listener, which only appends the
// event to each client's queue.
#pragma once

#include <QDateTime>
#include <QString>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "web/server_status.h"

namespace kestrova::web {

class StationFeed;

struct ServerLimits {
  unsigned threads = 2;
  unsigned maxConnections = 256;
  unsigned maxEventClients = 32;
  // Without a byte in either direction for this long, a connection is closed;
  // so is one that has not finished its headers by then.
  unsigned connectionTimeoutSeconds = 10;
  // Request line and headers must fit in this (with room for the answer's
  // headers).
  std::size_t connectionMemoryBytes = 16 * 1024;
  // An event-stream client hears a comment this often, so that a quiet
  // station does not look like a dead one, and a client that went away is
  // found.
  std::chrono::milliseconds heartbeat{15000};
  // Events a client has not taken yet; a client that falls further behind is
  // dropped.
  std::size_t maxEventBacklogBytes = 256 * 1024;
};

class WebServer {
 public:
  using Clock = std::function<QDateTime()>;

  // `clock` ends the history views before the first measurement (the current
  // time when empty).
  explicit WebServer(std::shared_ptr<StationFeed> feed, ServerLimits limits = {}, Clock clock = {});
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Listens on `address` (an IPv4 or IPv6 address) and `port` (0: any free
  // port, for tests). A server that runs is stopped first. On failure the
  // server stays off and the status says why.
  ServerStatus Start(const QString& address, int port);
  // Ends every connection and stops listening.
  void Stop();

  const ServerStatus& Status() const;
  // The port listened on while running.
  int Port() const;
  int EventClientCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kestrova::web
