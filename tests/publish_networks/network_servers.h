// Local servers of the weather networks' kinds, started and ended by the
// tests: an HTTPS server with a certificate the test made (python3's
// http.server behind ssl), which prints every request it gets as one JSON
// line and answers with the statuses and bodies it was given in turn, or
// never answers, or resets the connection; and an APRS-IS server (plain
// TCP) that greets, prints the login line, answers it as told and prints
// the packet that follows, in hex, so the bytes are compared as sent.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kestrova::testing {

inline constexpr char kHttpsServerScript[] = R"PY(
import http.server, json, socket, ssl, struct, sys, time
mode, answers, cert, key = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
answers = [(int(a.split(":")[0]), bytes.fromhex(a.split(":")[1])) for a in answers.split(",")]
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def answer(self):
        n = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(n) if n else b""
        print(json.dumps({"method": self.command, "path": self.path,
                          "authorization": self.headers.get("Authorization") or "",
                          "type": self.headers.get("Content-Type") or "",
                          "agent": self.headers.get("User-Agent") or "",
                          "body": body.decode("utf-8", "replace")}), flush=True)
        if mode == "silent":
            time.sleep(3600)
            return
        if mode == "reset":
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
            self.close_connection = True
            return
        status, data = answers.pop(0) if len(answers) > 1 else answers[0]
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)
        self.close_connection = True
    do_GET = answer
    do_POST = answer
    def log_message(self, *args):
        pass
class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    def handle_error(self, request, address):
        pass
server = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

inline constexpr char kAprsIsServerScript[] = R"PY(
import socket, struct, sys, threading, time
mode = sys.argv[1]
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(8)
print(server.getsockname()[1], flush=True)
def serve(c):
    if mode == "reset":
        c.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        c.close()
        return
    if mode == "silent":
        time.sleep(3600)
        return
    f = c.makefile("rb")
    c.sendall(b"# test-aprs-is 1.0\r\n")
    login = f.readline()
    print("LOGIN " + login.hex(), flush=True)
    words = login.split()
    call = words[1].decode() if len(words) > 1 else "?"
    if mode != "nologresp":
        kind = "unverified" if mode == "unverified" else "verified"
        c.sendall(("# logresp %s %s, server TEST\r\n" % (call, kind)).encode())
    packet = f.readline()
    print("PACKET " + packet.hex(), flush=True)
    c.close()
while True:
    c, _ = server.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
)PY";

// A server script run by python3; the first line it prints is its port.
class ScriptServer {
 public:
  ~ScriptServer() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  bool Start(const char* script, const QStringList& arguments) {
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QStringLiteral("python3"),
                   QStringList{QStringLiteral("-c"), QString::fromLatin1(script)} + arguments);
    port_ = ReadLine(15000).toInt();
    return port_ > 0;
  }
  int Port() const { return port_; }
  // The next line the server printed; empty when none came in `ms`.
  QByteArray ReadLine(int ms = 10000) {
    while (!process_.canReadLine()) {
      if (!process_.waitForReadyRead(ms)) return {};
    }
    return process_.readLine().trimmed();
  }
  // Whatever the server printed beyond the lines read so far.
  QByteArray Unread() {
    process_.waitForReadyRead(300);
    return process_.readAll();
  }

 private:
  QProcess process_;
  int port_ = 0;
};

// A self-signed certificate for 127.0.0.1 and localhost, made with openssl.
class TestCertificate {
 public:
  bool Make() {
    if (!dir_.isValid()) return false;
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", KeyFile(), "-out", CertFile(), "-days",
                   "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
    return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
  }
  QString CertFile() const { return dir_.filePath(QStringLiteral("cert.pem")); }
  QString KeyFile() const { return dir_.filePath(QStringLiteral("key.pem")); }

 private:
  QTemporaryDir dir_;
};

struct HttpsAnswer {
  int status;
  QByteArray body;
};

enum class HttpsMode { Answer, Silent, Reset };

// One request the HTTPS server saw.
struct SeenRequest {
  QString method, path, authorization, type, agent, body;
  bool Empty() const { return method.isEmpty(); }
};

class LoopbackHttpsServer {
 public:
  bool Start(const TestCertificate& certificate, QList<HttpsAnswer> answers, HttpsMode mode = HttpsMode::Answer) {
    QStringList parts;
    for (const HttpsAnswer& a : answers) parts << QString::number(a.status) + ':' + QString::fromLatin1(a.body.toHex());
    static const char* kModes[] = {"answer", "silent", "reset"};
    return server_.Start(kHttpsServerScript, {QString::fromLatin1(kModes[int(mode)]), parts.join(','),
                                              certificate.CertFile(), certificate.KeyFile()});
  }
  QString Base() const { return QStringLiteral("https://127.0.0.1:%1").arg(server_.Port()); }
  SeenRequest Next(int ms = 10000) {
    const QJsonObject o = QJsonDocument::fromJson(server_.ReadLine(ms)).object();
    return {o["method"].toString(), o["path"].toString(),  o["authorization"].toString(),
            o["type"].toString(),   o["agent"].toString(), o["body"].toString()};
  }
  QByteArray Unread() { return server_.Unread(); }

 private:
  ScriptServer server_;
};

enum class AprsMode { Verified, Unverified, NoLogresp, Silent, Reset };

class AprsIsServer {
 public:
  bool Start(AprsMode mode) {
    static const char* kModes[] = {"verified", "unverified", "nologresp", "silent", "reset"};
    return server_.Start(kAprsIsServerScript, {QString::fromLatin1(kModes[int(mode)])});
  }
  int Port() const { return server_.Port(); }
  // The bytes of the next line the server got, after `what` ("LOGIN", "PACKET").
  QByteArray Next(const char* what, int ms = 10000) {
    const QByteArray line = server_.ReadLine(ms);
    const QByteArray prefix = QByteArray(what) + ' ';
    return line.startsWith(prefix) ? QByteArray::fromHex(line.mid(prefix.size())) : QByteArray("<none>");
  }
  QByteArray Unread() { return server_.Unread(); }

 private:
  ScriptServer server_;
};

}  // namespace kestrova::testing
