// FtpSession on libcurl: passive mode (EPSV, then PASV), binary transfers,
// one control connection for the whole login. The only place in the program
// that talks to libcurl's FTP side.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

#include "publish/ftp/ftp_session.h"
#include "publish/ftp/ftp_uploader.h"

namespace kestrova::publish {

// How long the client waits for a server.
struct FtpTimeouts {
  // To connect, have the greeting and log in.
  long connectMs = 15000;
  // A server that sends or takes less than one byte a second for this long,
  // or leaves a command unanswered this long, is given up (whole seconds).
  long stallSeconds = 30;
};

class CurlFtpSession : public FtpSession {
 public:
  static constexpr int kFtpPort = 21;

  // `port` is where a host without a port of its own listens: 21 in the
  // program ("host:port" and "[v6]:port" name another); tests point it at a
  // server of their own and shorten the time-outs.
  explicit CurlFtpSession(int port = kFtpPort, FtpTimeouts timeouts = {});
  ~CurlFtpSession() override;
  CurlFtpSession(const CurlFtpSession&) = delete;
  CurlFtpSession& operator=(const CurlFtpSession&) = delete;

  bool Open() override;
  LoginResult Login(const QString& host, const QString& user, const QString& password) override;
  bool ChangeDirectory(const QString& directory) override;
  bool CreateDirectory(const QString& directory) override;
  StoreResult StoreFile(const QString& remoteName, const OpenLocal& openLocal, const ReadBlock& readBlock) override;
  bool RenameFile(const QString& from, const QString& to) override;
  bool DeleteFile(const QString& remoteName) override;
  void Close() override;
  void SetCancelFlag(const std::atomic<bool>* cancelled) override { cancelled_ = cancelled; }

 private:
  QString Absolute(const QString& path) const;
  // The URL of an absolute server path; empty when the host is not usable.
  QByteArray UrlOf(const QString& absolutePath) const;
  QByteArray UrlWithPath(const QByteArray& escapedPath) const;
  // Brings the connection to `absolutePath` (a directory ending in '/'),
  // creating it on the way when `create` is set.
  bool EnterDirectory(const QString& absolutePath);
  // Sends `verb` + " " + absolute path for each pair, in order, on the
  // logged-in connection; false when one is refused or a path holds a
  // control character (it could end the command early).
  bool SendCommands(const QList<std::pair<const char*, QString>>& commands);

  int port_;
  int loginPort_ = kFtpPort;  // the port of the host logged in to
  FtpTimeouts timeouts_;
  const std::atomic<bool>* cancelled_ = nullptr;
  void* curl_ = nullptr;  // CURL*
  QString host_;
  QString current_ = QStringLiteral("/");
};

}  // namespace kestrova::publish
