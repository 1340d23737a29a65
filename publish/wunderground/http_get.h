// One HTTP request with bounded waits. This is the station's only HTTP
// client; it sits on libcurl so that nothing else has to.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>

namespace kestrova::publish {

struct HttpGetOptions {
  QByteArray userAgent;
  int connectTimeoutMs = 10000;  // to have a connection
  int totalTimeoutMs = 20000;    // for the whole request, reply included
  qsizetype replyLimit = 1024;   // bytes of the reply body kept; the rest is not read
  // When set and true, the request ends soon (within about a second).
  const std::atomic<bool>* cancelled = nullptr;
  // A file of certificates trusted instead of the system's store (a test's
  // own authority); empty: the system's store. The peer is always checked.
  QByteArray caFile;
};

// Sends a GET for `url` (already encoded; http or https only) and returns
// the first `replyLimit` bytes of the reply body, whatever the status code.
// A redirect is followed only onto https, at most three times; a redirect
// to anything else ends the request with an empty reply. The proxy comes from the usual environment
// variables (http_proxy, https_proxy, no_proxy). Returns what arrived before
// a failure or time-out, so an unreachable server gives an empty reply.
// Nothing is logged: the URL may carry a password.
QByteArray HttpGet(const QByteArray& url, const HttpGetOptions& options);

// A request of any method, and what came back: the weather networks' client.
struct HttpCall {
  QByteArray url;             // already encoded; http or https only
  QByteArray method = "GET";  // "GET" or "POST"
  QList<QByteArray> headers;  // "Name: value" lines, each without a line end
  QByteArray body;            // sent with POST
  HttpGetOptions options;
};
struct HttpReply {
  int status = 0;   // the HTTP status code; 0 when no answer came
  QByteArray body;  // the first options.replyLimit bytes of the body
  QString error;    // libcurl's words for a failure (no connection, time-out); empty when none
};
// Sends `call` as HttpGet does (redirects, proxies, time-outs, the cut-off
// body) and returns the status with the body. Nothing is logged.
HttpReply HttpSend(const HttpCall& call);

}  // namespace kestrova::publish
