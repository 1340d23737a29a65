// A real PostgreSQL server for the tests: its own cluster (initdb) in a
// temporary folder, on a free loopback port, with a user and a password.
// The server refuses to run as root, so when the test runs as root (as in CI)
// it runs as "nobody" (setpriv), in folders that nobody owns. Stop() and
// Start() again keep the cluster and the port.
//
// Available() is false, with Why() saying so, when the server's programs are
// not installed (Debian "postgresql").
#pragma once

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kestrova::testing {

class PostgresServer {
 public:
  static constexpr char kUser[] = "kestrova";
  static constexpr char kPassword[] = "s3cret pass";
  static constexpr uid_t kNobody = 65534;

  PostgresServer() {
    const QStringList versions = QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& v : versions) {
      if (QFile::exists("/usr/lib/postgresql/" + v + "/bin/pg_ctl")) bin_ = "/usr/lib/postgresql/" + v + "/bin/";
    }
    if (bin_.isEmpty()) {
      why_ = "the PostgreSQL server programs are not installed (Debian package postgresql)";
      return;
    }
    port_ = FreePort();
    // Root's temporary folder, passable (not readable) for nobody; the rest nobody's own.
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0711);
    for (const char* sub : {"data", "run"}) {
      const QString path = dir_.filePath(sub);
      QDir().mkpath(path);
      ::chmod(QFile::encodeName(path).constData(), 0700);
      if (::geteuid() == 0) ::chown(QFile::encodeName(path).constData(), kNobody, kNobody);
    }
    const QString passwordFile = dir_.filePath("run/password");
    {
      QFile f(passwordFile);
      f.open(QIODevice::WriteOnly);
      f.write(kPassword);
    }
    if (::geteuid() == 0) ::chown(QFile::encodeName(passwordFile).constData(), kNobody, kNobody);
    QString output;
    if (!RunAsServer("initdb",
                     {"-D", dir_.filePath("data"), "-U", kUser, "--pwfile", passwordFile, "--auth-host=scram-sha-256",
                      "--auth-local=scram-sha-256", "--no-sync", "-E", "UTF8", "--locale=C.UTF-8"},
                     &output)) {
      why_ = "initdb failed: " + output;
      return;
    }
    if (!Start()) why_ = "the server did not start: " + Log();
  }
  ~PostgresServer() { Stop(); }
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  bool Available() const { return why_.isEmpty(); }
  const QString& Why() const { return why_; }
  int Port() const { return port_; }

  bool Start() {
    return RunAsServer(
        "pg_ctl",
        {"-D", dir_.filePath("data"), "-l", dir_.filePath("run/log"), "-w", "-t", "60", "-o",
         QString("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(port_).arg(dir_.filePath("run")),
         "start"});
  }
  // Fast: the sessions are ended, as when the server is shut down for good.
  bool Stop() {
    if (bin_.isEmpty()) return false;
    return RunAsServer("pg_ctl", {"-D", dir_.filePath("data"), "-m", "fast", "-w", "-t", "60", "stop"});
  }
  // SIGSTOP (`frozen`) or SIGCONT to every process of the server: a server
  // that holds its connections open and never answers, the kernel still
  // acknowledging.
  bool Freeze(bool frozen) {
    QFile pidFile(dir_.filePath("data/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly)) return false;
    const pid_t postmaster = pidFile.readLine().trimmed().toInt();
    if (postmaster <= 0) return false;
    const int signal = frozen ? SIGSTOP : SIGCONT;
    bool ok = ::kill(postmaster, signal) == 0;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
      QFile stat("/proc/" + entry + "/stat");
      if (!stat.open(QIODevice::ReadOnly)) continue;
      // "pid (name) state ppid ...": the name may hold blanks; read after it.
      const QByteArray line = stat.readAll();
      const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
      if (after.size() > 1 && after[1].toInt() == postmaster) ok = ::kill(entry.toInt(), signal) == 0 && ok;
    }
    return ok;
  }
  QString Log() const {
    QFile f(dir_.filePath("run/log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

 private:
  static int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
  }

  bool RunAsServer(const QString& program, const QStringList& arguments, QString* output = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(dir_.filePath("run"));
    if (::geteuid() == 0) {
      p.start("/usr/bin/setpriv",
              QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", bin_ + program} + arguments);
    } else {
      p.start(bin_ + program, arguments);
    }
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output) *output = QString::fromLocal8Bit(p.readAll());
    return ok;
  }

  QTemporaryDir dir_;
  QString bin_;
  QString why_;
  int port_ = 0;
};

}  // namespace kestrova::testing
