#include "web/web_server.h"

#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/threads/serial_worker.h"
#include "web/documents.h"
#include "web/listen_address.h"
#include "web/routes.h"
#include "web/station_feed.h"

namespace kestrova::web {
namespace {

// What the raw request target said, handed from the URI callback to the
// request handler: the handler sees the path only after percent-decoding.
char kPlainPath = 0;
char kEscapedPath = 0;

// The policy of the page: everything from the station itself, nothing from
// outside. Styles may be set inline: the chart library sets some.
constexpr char kPagePolicy[] =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

void AddCommonHeaders(MHD_Response* response, const char* contentType) {
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType);
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
}

MHD_Result Queue(MHD_Connection* connection, unsigned status, MHD_Response* response) {
  if (!response) return MHD_NO;
  const MHD_Result result = MHD_queue_response(connection, status, response);
  MHD_destroy_response(response);
  return result;
}

MHD_Response* CopiedResponse(const std::string& body) {
  return MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
}

MHD_Result SendError(MHD_Connection* connection, unsigned status, std::string_view code, std::string_view message,
                     const char* extraHeader = nullptr, const char* extraValue = nullptr) {
  MHD_Response* response = CopiedResponse(ErrorJson(code, message));
  if (!response) return MHD_NO;
  AddCommonHeaders(response, "application/json");
  MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
  if (extraHeader) MHD_add_response_header(response, extraHeader, extraValue);
  return Queue(connection, status, response);
}

MHD_Response* MakeResponse(const Reply& reply) {
  MHD_Response* response =
      !reply.fixedBody.empty()
          ? MHD_create_response_from_buffer(reply.fixedBody.size(), const_cast<char*>(reply.fixedBody.data()),
                                            MHD_RESPMEM_PERSISTENT)
          : CopiedResponse(reply.body);
  if (!response) return nullptr;
  AddCommonHeaders(response, reply.contentType);
  if (!reply.etag.empty()) {
    // The page's files change only with the program: the browser asks again
    // each time and mostly hears "not modified".
    MHD_add_response_header(response, MHD_HTTP_HEADER_ETAG, reply.etag.c_str());
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-cache");
  } else {
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
  }
  if (reply.page) MHD_add_response_header(response, "Content-Security-Policy", kPagePolicy);
  return response;
}

MHD_Result SendReply(MHD_Connection* connection, const Reply& reply) {
  return Queue(connection, static_cast<unsigned>(reply.status), MakeResponse(reply));
}

// The answer to /api/current of one state, made once and queued for every
// request until the state changes: the most asked path costs no more than a
// look at the feed. libmicrohttpd counts the uses of a response.
class CurrentResponse {
 public:
  ~CurrentResponse() {
    if (response_) MHD_destroy_response(response_);
  }

  MHD_Result Send(MHD_Connection* connection, const std::shared_ptr<const StationState>& state) {
    std::lock_guard lock(mutex_);
    if (state != state_ || !response_) {
      if (response_) MHD_destroy_response(response_);
      Reply reply;
      reply.body = state->currentJson;
      response_ = MakeResponse(reply);
      state_ = state;
      if (!response_) return MHD_NO;
    }
    return MHD_queue_response(connection, MHD_HTTP_OK, response_);
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<const StationState> state_;
  MHD_Response* response_ = nullptr;
};

bool HasBody(MHD_Connection* connection) {
  const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  if (length && std::string_view(length) != "0") return true;
  return MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING) != nullptr;
}

void DiscardLog(void*, const char*, va_list) {}

// One client of /events.
struct EventClient {
  std::mutex mutex;
  MHD_Connection* connection = nullptr;
  std::string pending;     // event text not yet handed to the connection
  bool suspended = false;  // waiting for the next event
  bool closing = false;    // end the stream once `pending` is sent
  bool dropped = false;    // fell too far behind: close at once
};

}  // namespace

struct WebServer::Impl {
  std::shared_ptr<StationFeed> feed;
  ServerLimits limits;
  Clock clock;
  ServerStatus status;
  MHD_Daemon* daemon = nullptr;
  int port = 0;
  int listener = 0;
  // What the event streams were told last besides the measurements.
  language::Language pushedLanguage = language::Language::English;
  std::optional<Alarm> pushedAlarm;
  SensorStatus pushedSensor;
  CurrentResponse current;

  // The event-stream clients. Never held while calling into
  // libmicrohttpd, which has locks of its own.
  mutable std::mutex clientsMutex;
  std::vector<std::shared_ptr<EventClient>> clients;
  bool acceptingClients = false;

  // Made at each start, stopped at each stop.
  std::unique_ptr<platform::SerialWorker> heartbeat;

  static void* RawTarget(void*, const char* uri, MHD_Connection*) {
    std::string_view target(uri);
    const std::string_view path = target.substr(0, target.find('?'));
    return path.find('%') == std::string_view::npos ? &kPlainPath : &kEscapedPath;
  }

  static MHD_Result Handle(void* cls, MHD_Connection* connection, const char* url, const char* method,
                           const char* /*version*/, const char* /*uploadData*/, size_t* /*uploadSize*/,
                           void** requestState) {
    return static_cast<Impl*>(cls)->Answer(connection, url, method, *requestState == &kEscapedPath);
  }

  MHD_Result Answer(MHD_Connection* connection, const char* url, const char* method, bool escapedPath) {
    const std::string_view verb(method);
    if (verb != MHD_HTTP_METHOD_GET && verb != MHD_HTTP_METHOD_HEAD)
      return SendError(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "method-not-allowed",
                       "the station's server only answers GET and HEAD", MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
    if (HasBody(connection))
      return SendError(connection, MHD_HTTP_CONTENT_TOO_LARGE, "body-not-allowed",
                       "a request to the station's server has no body");
    // No known path needs an escape; an escaped one is never looked at.
    if (escapedPath) return SendReply(connection, NotFound());
    const std::string_view path(url);
    if (path == kEventsPath) return StartEvents(connection);

    const std::shared_ptr<const StationState> state = feed->State();
    if (path == "/api/current" || path == "/data/current.json") return current.Send(connection, state);
    const QueryArgs args = [connection](const char* name) -> std::optional<std::string_view> {
      const char* value = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, name);
      if (!value) return std::nullopt;
      return std::string_view(value);
    };
    const char* ifNoneMatch = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_IF_NONE_MATCH);
    const Reply reply =
        Route(path, args, ifNoneMatch ? ifNoneMatch : "", *state, clock ? clock() : QDateTime::currentDateTime());
    return SendReply(connection, reply);
  }

  MHD_Result StartEvents(MHD_Connection* connection) {
    auto client = std::make_shared<EventClient>();
    client->connection = connection;
    client->pending = "retry: 5000\n\n";
    const std::shared_ptr<const StationState> state = feed->State();
    if (state->snapshot.latest) client->pending += MeasurementEventText(state->currentJson);
    {
      std::lock_guard lock(clientsMutex);
      ForgetEndedClientsLocked();
      if (!acceptingClients)
        client.reset();
      else if (clients.size() >= limits.maxEventClients)
        client.reset();
      else
        clients.push_back(client);
    }
    if (!client)
      return SendError(connection, MHD_HTTP_SERVICE_UNAVAILABLE, "too-many-event-clients",
                       "the station serves no more event streams at the moment", MHD_HTTP_HEADER_RETRY_AFTER, "30");
    auto* holder = new std::shared_ptr<EventClient>(client);
    MHD_Response* response =
        MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 4096, &Impl::ReadEvents, holder, &Impl::FreeEvents);
    if (!response) {
      FreeEvents(holder);
      return MHD_NO;
    }
    AddCommonHeaders(response, "text/event-stream; charset=utf-8");
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    return Queue(connection, MHD_HTTP_OK, response);
  }

  static ssize_t ReadEvents(void* cls, uint64_t /*position*/, char* buffer, size_t max) {
    EventClient& client = **static_cast<std::shared_ptr<EventClient>*>(cls);
    std::lock_guard lock(client.mutex);
    if (client.dropped) return MHD_CONTENT_READER_END_WITH_ERROR;
    if (!client.pending.empty()) {
      const size_t n = std::min(max, client.pending.size());
      std::memcpy(buffer, client.pending.data(), n);
      client.pending.erase(0, n);
      return static_cast<ssize_t>(n);
    }
    if (client.closing) return MHD_CONTENT_READER_END_OF_STREAM;
    // Nothing to send: wait, off libmicrohttpd's loop, for Push to resume.
    client.suspended = true;
    MHD_suspend_connection(client.connection);
    return 0;
  }

  // The connection of a client ended (libmicrohttpd frees the response).
  // It only lets go of the client: the list forgets it at the next look.
  static void FreeEvents(void* cls) { delete static_cast<std::shared_ptr<EventClient>*>(cls); }

  // With clientsMutex held. A client is kept by its response's holder and by
  // this list (and briefly by a Push): one kept by the list alone has ended.
  void ForgetEndedClientsLocked() {
    std::erase_if(clients, [](const std::shared_ptr<EventClient>& c) { return c.use_count() == 1; });
  }

  // Appends `text` to every client's queue and wakes the waiting ones.
  // Called from the station's thread (new measurement) and the heartbeat.
  void Push(const std::string& text, bool close = false) {
    std::vector<std::shared_ptr<EventClient>> targets;
    {
      std::lock_guard lock(clientsMutex);
      ForgetEndedClientsLocked();
      targets = clients;
    }
    for (const std::shared_ptr<EventClient>& client : targets) {
      bool resume = false;
      {
        std::lock_guard lock(client->mutex);
        if (client->closing && !close) continue;
        if (client->pending.size() + text.size() > limits.maxEventBacklogBytes) {
          client->pending.clear();
          client->dropped = true;
        } else {
          client->pending += text;
        }
        if (close) client->closing = true;
        if (client->suspended) {
          client->suspended = false;
          resume = true;
        }
      }
      // A suspended connection is never closed by libmicrohttpd, so it is
      // still there.
      if (resume) MHD_resume_connection(client->connection);
    }
  }

  void Remember(const Snapshot& s) {
    pushedLanguage = s.language;
    pushedAlarm = s.alarm;
    pushedSensor = s.sensor;
  }

  void OnStateChanged(const std::shared_ptr<const StationState>& state, StationFeed::Change change) {
    const Snapshot& s = state->snapshot;
    if (change == StationFeed::Change::Measurement) {
      Remember(s);
      Push(state->eventText);
    } else if (s.language != pushedLanguage || s.alarm != pushedAlarm || s.sensor != pushedSensor) {
      // The page follows the station's language, an alarm and the sensor's
      // state without waiting for the next measurement, which may never
      // come (the sensor gone).
      Remember(s);
      Push("event: status\ndata: " + state->currentJson + "\n\n");
    }
  }

  // The heartbeat worker's one job, until its stop.
  void RunHeartbeat(const platform::SerialWorker& worker) {
    while (worker.Pause(limits.heartbeat)) Push(": keep-alive\n\n");
  }

  ServerStatus Fail(ServerState state, const QString& detail = {}) {
    status.state = state;
    status.detail = detail;
    return status;
  }

  ServerStatus Start(const QString& address, int requestedPort) {
    status = ServerStatus{ServerState::Off, address, requestedPort, {}};
    const std::optional<ListenAddress> where = ParseListenAddress(address, requestedPort);
    if (!where) return Fail(ServerState::AddressInvalid);

    const int fd = ::socket(where->ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Fail(ServerState::Failed, QString::fromLocal8Bit(std::strerror(errno)));
    const int one = 1;
    const int zero = 0;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // "::" takes IPv4 clients as well.
    if (where->ipv6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&where->address), where->length) != 0 || ::listen(fd, 128) != 0) {
      const int error = errno;
      ::close(fd);
      switch (error) {
        case EADDRINUSE: return Fail(ServerState::PortInUse);
        case EADDRNOTAVAIL: return Fail(ServerState::AddressUnavailable);
        case EACCES:
        case EPERM: return Fail(ServerState::NoPermission);
        default: return Fail(ServerState::Failed, QString::fromLocal8Bit(std::strerror(error)));
      }
    }
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    port = ntohs(where->ipv6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                             : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);

    {
      std::lock_guard lock(clientsMutex);
      acceptingClients = true;
    }
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
    if (where->ipv6) flags |= MHD_USE_IPv6;
    daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &Impl::Handle, this, MHD_OPTION_LISTEN_SOCKET, fd,
                              MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(std::max(1u, limits.threads)),
                              MHD_OPTION_CONNECTION_LIMIT, limits.maxConnections, MHD_OPTION_CONNECTION_TIMEOUT,
                              limits.connectionTimeoutSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
                              limits.connectionMemoryBytes, MHD_OPTION_URI_LOG_CALLBACK, &Impl::RawTarget, this,
                              MHD_OPTION_EXTERNAL_LOGGER, &DiscardLog, nullptr,
                              // The protocol to the letter: an HTTP/1.1 request without a host,
                              // or with blanks in a header name, is refused.
                              MHD_OPTION_STRICT_FOR_CLIENT, 1, MHD_OPTION_END);
    if (!daemon) {
      ::close(fd);
      std::lock_guard lock(clientsMutex);
      acceptingClients = false;
      return Fail(ServerState::Failed, QStringLiteral("libmicrohttpd did not start"));
    }
    Remember(feed->State()->snapshot);
    listener = feed->Listen([this](const std::shared_ptr<const StationState>& state, StationFeed::Change change) {
      OnStateChanged(state, change);
    });
    heartbeat = std::make_unique<platform::SerialWorker>("web-heartbeat");
    heartbeat->Post([this, worker = heartbeat.get()] { RunHeartbeat(*worker); });
    status.state = ServerState::Running;
    status.port = port;
    return status;
  }

  void Stop() {
    if (!daemon) return;
    feed->Unlisten(listener);
    heartbeat.reset();
    {
      std::lock_guard lock(clientsMutex);
      acceptingClients = false;
    }
    // Every stream ends and no client waits suspended: libmicrohttpd may not
    // be stopped with a suspended connection.
    Push(std::string(), true);
    MHD_stop_daemon(daemon);
    daemon = nullptr;
    {
      std::lock_guard lock(clientsMutex);
      clients.clear();
    }
    status = ServerStatus{ServerState::Off, status.address, status.port, {}};
    port = 0;
  }
};

WebServer::WebServer(std::shared_ptr<StationFeed> feed, ServerLimits limits, Clock clock)
    : impl_(std::make_unique<Impl>()) {
  impl_->feed = std::move(feed);
  impl_->limits = limits;
  impl_->clock = std::move(clock);
}

WebServer::~WebServer() { Stop(); }

ServerStatus WebServer::Start(const QString& address, int port) {
  Stop();
  return impl_->Start(address, port);
}

void WebServer::Stop() { impl_->Stop(); }

const ServerStatus& WebServer::Status() const { return impl_->status; }

int WebServer::Port() const { return impl_->port; }

int WebServer::EventClientCount() const {
  std::lock_guard lock(impl_->clientsMutex);
  impl_->ForgetEndedClientsLocked();
  return static_cast<int>(impl_->clients.size());
}

}  // namespace kestrova::web
