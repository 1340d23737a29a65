#include "publish/ftp/curl_ftp_session.h"

#include <curl/curl.h>

#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <mutex>

namespace kestrova::publish {
namespace {

CURL* Handle(void* p) { return static_cast<CURL*>(p); }

struct UploadState {
  const FtpSession::OpenLocal* openLocal = nullptr;
  const FtpSession::ReadBlock* readBlock = nullptr;
  bool started = false;  // the server created the file and asked for data
  bool openFailed = false;
  bool readFailed = false;
};

// libcurl asks for data only after the server has answered the STOR with a
// preliminary reply, so the first call is the moment the remote file exists.
size_t ReadCallback(char* buffer, size_t size, size_t count, void* user) {
  auto* state = static_cast<UploadState*>(user);
  if (!state->started) {
    state->started = true;
    if (!(*state->openLocal)()) {
      state->openFailed = true;
      return CURL_READFUNC_ABORT;
    }
  }
  const std::int64_t n = (*state->readBlock)(buffer, std::int64_t(size * count));
  if (n < 0) {
    state->readFailed = true;
    return CURL_READFUNC_ABORT;
  }
  return size_t(n);
}

// Ends a wait at once when the run is cancelled; libcurl asks about once a
// second even while a server says nothing.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancelled = static_cast<const std::atomic<bool>*>(user);
  return cancelled != nullptr && cancelled->load() ? 1 : 0;
}

// Why a login did not come through, in the words of the session.
FtpSession::LoginResult LoginFailure(CURL* curl, CURLcode rc) {
  using L = FtpSession::LoginResult;
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST: return L::HostNotFound;
    case CURLE_LOGIN_DENIED: return L::LoginRefused;
    case CURLE_OPERATION_TIMEDOUT: return L::NoAnswer;
    case CURLE_COULDNT_CONNECT: {
      long os = 0;
      curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &os);
      return os == ECONNREFUSED ? L::ConnectionRefused : L::NoAnswer;
    }
    default: return L::Refused;
  }
}

bool IsTlsFailure(CURLcode rc) {
  switch (rc) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return true;
    default: return false;
  }
}

// Each part of the path escaped on its own, so that '#', '?', '%', ';' and
// blanks in names reach the server as they were typed.
QByteArray EscapedPath(CURL* curl, const QString& absolutePath) {
  QByteArrayList parts;
  for (const QString& part : absolutePath.mid(1).split(QLatin1Char('/'))) {
    const QByteArray utf8 = part.toUtf8();
    char* escaped = curl_easy_escape(curl, utf8.constData(), int(utf8.size()));
    if (escaped == nullptr) return {};
    parts.push_back(escaped);
    curl_free(escaped);
  }
  // "%2F" makes the path absolute on the server instead of relative to the
  // login directory.
  return "/%2F" + parts.join('/');
}

}  // namespace

CurlFtpSession::CurlFtpSession(int port, FtpTimeouts timeouts) : port_(port), timeouts_(timeouts) {}

CurlFtpSession::~CurlFtpSession() { Close(); }

bool CurlFtpSession::Open() {
  static std::once_flag once;
  static bool globalOk = false;
  std::call_once(once, [] { globalOk = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  if (!globalOk) return false;
  Close();
  curl_ = curl_easy_init();
  return curl_ != nullptr;
}

QString CurlFtpSession::Absolute(const QString& path) const {
  if (path.startsWith(QLatin1Char('/'))) return path;
  return current_.endsWith(QLatin1Char('/')) ? current_ + path : current_ + QLatin1Char('/') + path;
}

QByteArray CurlFtpSession::UrlOf(const QString& absolutePath) const {
  return UrlWithPath(EscapedPath(Handle(curl_), absolutePath));
}

QByteArray CurlFtpSession::UrlWithPath(const QByteArray& path) const {
  CURLU* url = curl_url();
  if (url == nullptr) return {};
  QString host = host_;
  if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['))) host = '[' + host + ']';
  const QByteArray port = QByteArray::number(loginPort_);
  QByteArray result;
  char* text = nullptr;
  if (!path.isEmpty() && curl_url_set(url, CURLUPART_SCHEME, "ftp", 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_HOST, host.toUtf8().constData(), 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_PORT, port.constData(), 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_PATH, path.constData(), 0) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) {
    result = text;
  }
  curl_free(text);
  curl_url_cleanup(url);
  return result;
}

FtpSession::LoginResult CurlFtpSession::Login(const QString& host, const QString& user, const QString& password) {
  if (curl_ == nullptr) return LoginResult::Refused;
  CURL* curl = Handle(curl_);
  const FtpAddress address = ParseFtpHost(host, port_);
  host_ = address.host;
  loginPort_ = address.port;
  current_ = QStringLiteral("/");
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERNAME, user.toUtf8().constData());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, password.toUtf8().constData());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, timeouts_.connectMs));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, timeouts_.stallSeconds));
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, timeouts_.stallSeconds));
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, cancelled_);
  // Passive mode: no CURLOPT_FTPPORT. EPSV first, PASV when refused; the
  // address in a PASV reply is ignored in favour of the control connection's.
  curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 1L);
  curl_easy_setopt(curl, CURLOPT_FTP_SKIP_PASV_IP, 1L);
  curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
  curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
  // AUTH TLS before USER: a server that offers TLS gets the login only over
  // TLS with a certificate that checks; a server that refuses AUTH gets the
  // plain login. A TLS failure ends here, before USER and PASS: logging in
  // again without TLS would send the password in the clear to whoever
  // answered in the server's name.
  curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));

  // Only the login: with an empty path libcurl stops after USER, PASS and PWD.
  const QByteArray url = UrlWithPath("/");
  if (url.isEmpty()) return LoginResult::Refused;
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
  const CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK) return LoginResult::LoggedIn;
  return IsTlsFailure(rc) ? LoginResult::CertificateNotVerified : LoginFailure(curl, rc);
}

bool CurlFtpSession::EnterDirectory(const QString& absolutePath) {
  if (curl_ == nullptr) return false;
  CURL* curl = Handle(curl_);
  QString dir = absolutePath;
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  const QByteArray url = UrlOf(dir);
  if (url.isEmpty()) return false;
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
  const bool ok = curl_easy_perform(curl) == CURLE_OK;  // one CWD of the whole path (SINGLECWD)
  if (ok) {
    current_ =
        absolutePath.size() > 1 && absolutePath.endsWith(QLatin1Char('/')) ? absolutePath.chopped(1) : absolutePath;
  }
  return ok;
}

bool CurlFtpSession::SendCommands(const QList<std::pair<const char*, QString>>& commands) {
  if (curl_ == nullptr) return false;
  CURL* curl = Handle(curl_);
  curl_slist* list = nullptr;
  bool usable = true;
  for (const auto& [verb, path] : commands) {
    if (path.isEmpty() || std::any_of(path.begin(), path.end(), [](QChar c) { return c.unicode() < 0x20; })) {
      usable = false;
      break;
    }
    const QByteArray line = QByteArray(verb) + ' ' + path.toUtf8();
    curl_slist* longer = curl_slist_append(list, line.constData());
    if (longer == nullptr) {
      usable = false;
      break;
    }
    list = longer;
  }
  bool ok = false;
  // The current directory's URL, so that no CWD goes out: the commands go out
  // on the open connection, nothing is transferred, and their paths are absolute.
  const QByteArray url = UrlOf(current_.endsWith(QLatin1Char('/')) ? current_ : current_ + QLatin1Char('/'));
  if (usable && !url.isEmpty()) {
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl, CURLOPT_QUOTE, list);
    ok = curl_easy_perform(curl) == CURLE_OK;
    curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
  }
  curl_slist_free_all(list);
  return ok;
}

bool CurlFtpSession::ChangeDirectory(const QString& directory) { return EnterDirectory(Absolute(directory)); }

bool CurlFtpSession::CreateDirectory(const QString& directory) {
  QString path = Absolute(directory);
  if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return SendCommands({{"MKD", path}});
}

bool CurlFtpSession::RenameFile(const QString& from, const QString& to) {
  return SendCommands({{"RNFR", Absolute(from)}, {"RNTO", Absolute(to)}});
}

bool CurlFtpSession::DeleteFile(const QString& remoteName) { return SendCommands({{"DELE", Absolute(remoteName)}}); }

FtpSession::StoreResult CurlFtpSession::StoreFile(const QString& remoteName, const OpenLocal& openLocal,
                                                  const ReadBlock& readBlock) {
  if (curl_ == nullptr || remoteName.isEmpty()) return StoreResult::CreateFailed;
  CURL* curl = Handle(curl_);
  const QByteArray url = UrlOf(Absolute(remoteName));
  if (url.isEmpty()) return StoreResult::CreateFailed;
  UploadState state;
  state.openLocal = &openLocal;
  state.readBlock = &readBlock;
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(-1));
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadCallback);
  curl_easy_setopt(curl, CURLOPT_READDATA, &state);
  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, nullptr);
  curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
  if (state.openFailed) return StoreResult::LocalOpenFailed;
  if (!state.started) {
    if (rc != CURLE_OK) return StoreResult::CreateFailed;
    // Accepted without asking for data: still open the local file, so that
    // an empty file is announced like any other.
    return openLocal() ? StoreResult::Sent : StoreResult::LocalOpenFailed;
  }
  return rc == CURLE_OK ? StoreResult::Sent : StoreResult::WriteFailed;
}

void CurlFtpSession::Close() {
  if (curl_ != nullptr) curl_easy_cleanup(Handle(curl_));  // sends QUIT on the open connection
  curl_ = nullptr;
}

}  // namespace kestrova::publish
