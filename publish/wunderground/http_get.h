// One HTTP GET with bounded waits. This is the station's only HTTP client;
// it sits on libcurl so that nothing else has to.
#pragma once

#include <QByteArray>
#include <atomic>

namespace kestrova::publish {

struct HttpGetOptions {
  QByteArray userAgent;
  int connectTimeoutMs = 10000;  // to have a connection
  int totalTimeoutMs = 20000;    // for the whole request, reply included
  qsizetype replyLimit = 1024;   // bytes of the reply body kept; the rest is not read
  // When set and true, the request ends soon (within about a second).
  const std::atomic<bool>* cancelled = nullptr;
};

// Sends a GET for `url` (already encoded; http or https only) and returns
// the first `replyLimit` bytes of the reply body, whatever the status code.
// A redirect is followed only onto https, at most three times; a redirect
// to anything else ends the request with an empty reply. The proxy comes from the usual environment
// variables (http_proxy, https_proxy, no_proxy). Returns what arrived before
// a failure or time-out, so an unreachable server gives an empty reply.
// Nothing is logged: the URL may carry a password.
QByteArray HttpGet(const QByteArray& url, const HttpGetOptions& options);

}  // namespace kestrova::publish
