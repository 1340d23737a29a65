#include "publish/wunderground/http_get.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace kestrova::publish {
namespace {

struct ReplySink {
  QByteArray data;
  qsizetype limit = 0;
};

// Keeps the body up to the limit; asking libcurl to stop once it is full.
size_t WriteReply(char* bytes, size_t size, size_t count, void* user) {
  auto* sink = static_cast<ReplySink*>(user);
  const size_t total = size * count;
  const auto room = static_cast<size_t>(std::max<qsizetype>(0, sink->limit - sink->data.size()));
  const size_t taken = std::min(total, room);
  sink->data.append(bytes, static_cast<qsizetype>(taken));
  return taken == total ? total : 0;  // 0 ends the transfer: the rest is not wanted
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancelled = static_cast<const std::atomic<bool>*>(user);
  return cancelled != nullptr && cancelled->load() ? 1 : 0;
}

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

QByteArray HttpGet(const QByteArray& url, const HttpGetOptions& options) {
  return HttpSend({url, "GET", {}, {}, options}).body;
}

HttpReply HttpSend(const HttpCall& call) {
  const HttpGetOptions& options = call.options;
  InitCurlOnce();
  ReplySink sink;
  sink.limit = std::max<qsizetype>(0, options.replyLimit);
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return {0, {}, QStringLiteral("no HTTP client")};
  const QByteArray address = call.url;  // NUL-terminated copies kept alive for the call
  const QByteArray agent = options.userAgent;
  const QByteArray body = call.body;
  const QByteArray caFile = options.caFile;
  curl_easy_setopt(curl, CURLOPT_URL, address.constData());
  if (call.method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }
  curl_slist* headers = nullptr;
  for (const QByteArray& header : call.headers) headers = curl_slist_append(headers, header.constData());
  if (headers != nullptr) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (!caFile.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    // A redirect is followed only onto https (a service moving to TLS), a few
    // times at most; never to plain http or any other protocol.
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
#else
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTPS));
#endif
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
  if (!agent.isEmpty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.constData());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, options.connectTimeoutMs)));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(1, options.totalTimeoutMs)));
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, options.cancelled);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteReply);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  const CURLcode result = curl_easy_perform(curl);  // a failure leaves whatever arrived before it
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
  HttpReply reply;
  reply.status = static_cast<int>(status);
  reply.body = sink.data;
  // A body cut at the limit is not a failure.
  if (result != CURLE_OK && result != CURLE_WRITE_ERROR) reply.error = QString::fromUtf8(curl_easy_strerror(result));
  return reply;
}

}  // namespace kestrova::publish
