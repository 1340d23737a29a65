// A real FTP server on loopback for the tests: pyftpdlib in a child process,
// on a free port, with one user whose home is a fresh temporary folder. The
// folder "locked" in it may be listed but not written.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kestrova::testing {

class FtpServer {
 public:
  static constexpr char kUser[] = "station user";
  static constexpr char kPassword[] = "p@ss:w/rd #1%";

  FtpServer() {
    QDir(home_.path()).mkdir("locked");
    static const char kScript[] = R"(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
home, user, password = sys.argv[1:4]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, home, perm="elradfmwMT")
authorizer.override_perm(user, home + "/locked", perm="elr", recursive=True)
FTPHandler.authorizer = authorizer
FTPHandler.auth_failed_timeout = 0
server = FTPServer(("127.0.0.1", 0), FTPHandler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
)";
    process_.setStandardErrorFile(log_.filePath("server.log"));
    // The system's Python, which has the Debian package python3-pyftpdlib.
    process_.start("/usr/bin/python3", {"-c", kScript, home_.path(), kUser, kPassword});
    if (process_.waitForStarted(10000) && process_.waitForReadyRead(20000))
      port_ = process_.readLine().trimmed().toInt();
  }
  ~FtpServer() {
    process_.kill();
    process_.waitForFinished(10000);
  }
  FtpServer(const FtpServer&) = delete;
  FtpServer& operator=(const FtpServer&) = delete;

  int Port() const { return port_; }
  // How many control connections the server has accepted so far.
  int Sessions() const {
    QFile log(log_.filePath("server.log"));
    return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("FTP session opened")) : -1;
  }
  QString Home() const { return home_.path(); }
  QString Path(const QString& relative) const { return home_.filePath(relative); }

 private:
  QTemporaryDir home_, log_;
  QProcess process_;
  int port_ = 0;
};

}  // namespace kestrova::testing
