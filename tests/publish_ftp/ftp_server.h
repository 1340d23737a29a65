// A real FTP server on loopback for the tests: pyftpdlib in a child process,
// on a free port, with one user whose home is a fresh temporary folder. The
// folder "locked" in it may be listed but not written. Besides a well
// server it can play the ones that go wrong in the field: one that accepts
// and never answers, one that answers every reply late, one that cuts the
// data connection after some bytes, one that offers TLS with a certificate
// nobody can check, one that refuses to rename. Every command it gets is
// logged with whether it came over TLS (the password itself is not logged).
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kestrova::testing {

class FtpServer {
 public:
  static constexpr char kUser[] = "station user";
  static constexpr char kPassword[] = "p@ss:w/rd #1%";

  enum class Mode {
    Well,
    Mute,            // accepts connections and never says a word
    Slow,            // every reply `delaySeconds` late
    CutData,         // closes the data connection after `cutBytes` bytes of a file
    BadCertificate,  // offers TLS with a self-made certificate for another host name
    NoRename,        // refuses RNFR/RNTO
  };
  struct Options {
    Mode mode = Mode::Well;
    double delaySeconds = 4;
    int cutBytes = 8192;
    QString address = QStringLiteral("127.0.0.1");  // where it listens ("::1": IPv6)
  };

  FtpServer() : FtpServer(Options{}) {}
  explicit FtpServer(Options options) {
    QDir(home_.path()).mkdir("locked");
    static const char kScript[] = R"(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, DTPHandler, TLS_FTPHandler
from pyftpdlib.log import logger
from pyftpdlib.servers import FTPServer
home, user, password, mode, delay, cut, scratch, address = sys.argv[1:9]
delay, cut = float(delay), int(cut)
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, home, perm="elradmwMT" if mode == "norename" else "elradfmwMT")
authorizer.override_perm(user, home + "/locked", perm="elr", recursive=True)
base = FTPHandler
if mode == "badcert":
    from OpenSSL import crypto
    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    cert = crypto.X509()
    cert.get_subject().CN = "ftp.elsewhere.example"
    cert.set_serial_number(1)
    cert.gmtime_adj_notBefore(0)
    cert.gmtime_adj_notAfter(86400)
    cert.set_issuer(cert.get_subject())
    cert.set_pubkey(key)
    cert.sign(key, "sha256")
    pem = scratch + "/server.pem"
    with open(pem, "wb") as f:
        f.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key) + crypto.dump_certificate(crypto.FILETYPE_PEM, cert))
    TLS_FTPHandler.certfile = pem
    base = TLS_FTPHandler

class CutDTP(DTPHandler):
    def handle_read(self):
        DTPHandler.handle_read(self)
        if not self._closed and self.receive and self.tot_bytes_received >= cut:
            self._resp = ("426 Connection closed; transfer aborted.", logger.warning)
            self.close()
    handle_read_event = handle_read

class Handler(base):
    def handle(self):
        print("CONNECT", file=sys.stderr, flush=True)
        if mode != "mute":
            base.handle(self)
    def pre_process_command(self, line, cmd, arg):
        channel = "tls" if getattr(self, "_ssl_established", False) else "clear"
        shown = "" if cmd == "PASS" else (arg or "")
        print("%s %s %s" % (channel, cmd, shown), file=sys.stderr, flush=True)
        base.pre_process_command(self, line, cmd, arg)
    def respond(self, resp, logfun=logger.debug):
        if mode != "slow":
            return base.respond(self, resp, logfun)
        if not hasattr(self, "pending"):
            self.pending = []
        self.pending.append(resp)
        self.ioloop.call_later(delay, self.release)
    def release(self):
        if self.pending and not self._closed:
            base.respond(self, self.pending.pop(0))

Handler.authorizer = authorizer
Handler.auth_failed_timeout = 0
if mode == "cut":
    Handler.dtp_handler = CutDTP
server = FTPServer((address, 0), Handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
)";
    static const char* kModes[] = {"well", "mute", "slow", "cut", "badcert", "norename"};
    process_.setStandardErrorFile(log_.filePath("server.log"));
    // The system's Python, which has the Debian packages python3-pyftpdlib
    // and python3-openssl.
    process_.start("/usr/bin/python3", {"-c", kScript, home_.path(), kUser, kPassword, kModes[int(options.mode)],
                                        QString::number(options.delaySeconds), QString::number(options.cutBytes),
                                        log_.path(), options.address});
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
  int Sessions() const { return int(Log().count("CONNECT")); }
  // Every command received so far, one a line: "clear USER station user",
  // "tls PASS " (the password is never written down), ...
  QStringList Commands() const {
    QStringList lines = QString::fromUtf8(Log()).split('\n', Qt::SkipEmptyParts);
    lines.removeIf([](const QString& l) { return !l.startsWith("clear ") && !l.startsWith("tls "); });
    return lines;
  }
  QString Home() const { return home_.path(); }
  QString Path(const QString& relative) const { return home_.filePath(relative); }

 private:
  QByteArray Log() const {
    QFile log(log_.filePath("server.log"));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
  }

  QTemporaryDir home_, log_;
  QProcess process_;
  int port_ = 0;
};

}  // namespace kestrova::testing
