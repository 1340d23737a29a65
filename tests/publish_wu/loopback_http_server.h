// A real HTTP server on 127.0.0.1 for the upload tests: a small python3
// http.server that prints every request's path and user agent and answers
// with a chosen status and body (a 3xx status points to /elsewhere on
// the same server), or accepts and never answers, or drips its reply one
// byte every 0.2 s.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kestrova::testing {

inline constexpr char kHttpServerScript[] = R"PY(
import http.server, sys, time
mode, status, body = sys.argv[1], int(sys.argv[2]), bytes.fromhex(sys.argv[3])
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        print("PATH " + self.path, flush=True)
        print("AGENT " + str(self.headers.get("User-Agent")), flush=True)
        if mode == "silent":
            time.sleep(3600)
            return
        if mode == "drip":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            for _ in range(100000):
                self.wfile.write(b"x")
                self.wfile.flush()
                time.sleep(0.2)
            return
        self.send_response(status)
        if 300 <= status < 400:
            self.send_header("Location", "http://127.0.0.1:%d/elsewhere" % self.server.server_address[1])
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

struct HttpRequestSeen {
  QByteArray path;
  QByteArray agent;
};

class LoopbackHttpServer {
 public:
  ~LoopbackHttpServer() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }

  enum class Mode { Answer, Silent, Drip };

  // Starts the server; false when python3 did not come up. `silent` accepts
  // requests and never answers them.
  bool Start(int status, const QByteArray& body, bool silent = false) {
    return Start(silent ? Mode::Silent : Mode::Answer, status, body);
  }
  bool Start(Mode mode, int status = 200, const QByteArray& body = {}) {
    static const char* kModes[] = {"answer", "silent", "drip"};
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kHttpServerScript),
                                               QString::fromLatin1(kModes[int(mode)]), QString::number(status),
                                               QString::fromLatin1(body.toHex())});
    // A loaded machine may take a while to start the interpreter.
    const QByteArray line = ReadLine(30000);
    port_ = line.toInt();
    return port_ > 0;
  }

  int Port() const { return port_; }
  QByteArray Address() const { return "http://127.0.0.1:" + QByteArray::number(port_); }

  // The next request the server received; an empty path when none came.
  HttpRequestSeen NextRequest() {
    HttpRequestSeen seen;
    const QByteArray path = ReadLine();
    if (path.startsWith("PATH ")) seen.path = path.mid(5);
    const QByteArray agent = ReadLine();
    if (agent.startsWith("AGENT ")) seen.agent = agent.mid(6);
    return seen;
  }

  // Whatever the server printed beyond the requests read so far. Call it
  // after the client has its reply: the server prints before it answers.
  QByteArray Unread() {
    process_.waitForReadyRead(200);
    return process_.readAll();
  }

 private:
  QByteArray ReadLine(int waitMs = 10000) {
    while (!process_.canReadLine()) {
      if (!process_.waitForReadyRead(waitMs)) return {};
    }
    return process_.readLine().trimmed();
  }

  QProcess process_;
  int port_ = 0;
};

}  // namespace kestrova::testing
