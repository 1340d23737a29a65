// FtpSession on libcurl: passive mode (EPSV, then PASV), binary transfers,
// one control connection for the whole login. The only place in the program
// that talks to libcurl's FTP side.
#pragma once

#include <QByteArray>
#include <QString>

#include "ftp_session.h"

namespace kestrova::publish {

class CurlFtpSession : public FtpSession {
 public:
  static constexpr int kFtpPort = 21;
  static constexpr long kConnectTimeoutSeconds = 15;
  // A server that sends or takes less than one byte a second for this long,
  // or leaves a command unanswered this long, is given up.
  static constexpr long kStallSeconds = 30;

  // `port` is 21 in the program; tests point it at a server of their own.
  explicit CurlFtpSession(int port = kFtpPort);
  ~CurlFtpSession() override;
  CurlFtpSession(const CurlFtpSession&) = delete;
  CurlFtpSession& operator=(const CurlFtpSession&) = delete;

  bool open() override;
  bool login(const QString& host, const QString& user, const QString& password) override;
  bool changeDirectory(const QString& directory) override;
  bool createDirectory(const QString& directory) override;
  StoreResult storeFile(const QString& remoteName, const OpenLocal& openLocal, const ReadBlock& readBlock) override;
  void close() override;

 private:
  QString absolute(const QString& path) const;
  // The URL of an absolute server path; empty when the host is not usable.
  QByteArray urlOf(const QString& absolutePath) const;
  QByteArray urlWithPath(const QByteArray& escapedPath) const;
  // Brings the connection to `absolutePath` (a directory ending in '/'),
  // creating it on the way when `create` is set.
  bool enterDirectory(const QString& absolutePath, bool create);

  int port_;
  void* curl_ = nullptr;  // CURL*
  QString host_;
  QString current_ = QStringLiteral("/");
};

}  // namespace kestrova::publish
