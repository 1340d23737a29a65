// A real mosquitto broker on loopback for the tests: its own process on a
// free port with a configuration in a temporary folder, optionally with a
// password file made by mosquitto_passwd. Stop() and Start() again keep the
// port, so a client can be seen reconnecting.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

namespace kestrova::testing {

class MosquittoBroker {
 public:
  // With a user, only that user with that password may connect.
  explicit MosquittoBroker(const QString& user = {}, const QString& password = {}) {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    port_ = probe.serverPort();
    probe.close();
    QString config =
        QStringLiteral("listener %1 127.0.0.1\npersistence false\nuser root\nlog_dest file %2\nlog_type all\n")
            .arg(port_)
            .arg(dir_.filePath("broker.log"));
    if (user.isEmpty()) {
      config += "allow_anonymous true\n";
    } else {
      const QString file = dir_.filePath("passwords");
      QProcess::execute("/usr/bin/mosquitto_passwd", {"-b", "-c", file, user, password});
      config += "allow_anonymous false\npassword_file " + file + "\n";
    }
    QFile f(dir_.filePath("mosquitto.conf"));
    if (f.open(QIODevice::WriteOnly)) f.write(config.toUtf8());
    f.close();
    Start();
  }
  ~MosquittoBroker() { Stop(); }
  MosquittoBroker(const MosquittoBroker&) = delete;
  MosquittoBroker& operator=(const MosquittoBroker&) = delete;

  int Port() const { return port_; }

  // Starts the broker and waits until it accepts connections.
  bool Start() {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start("/usr/sbin/mosquitto", {"-c", dir_.filePath("mosquitto.conf")});
    if (!process_.waitForStarted(10000)) return false;
    for (int i = 0; i < 200; ++i) {
      QTcpSocket s;
      s.connectToHost(QHostAddress::LocalHost, quint16(port_));
      if (s.waitForConnected(100)) return true;
      QThread::msleep(25);
    }
    return false;
  }
  void Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  QString Log() const {
    QFile f(dir_.filePath("broker.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

 private:
  QTemporaryDir dir_;
  QProcess process_;
  int port_ = 0;
};

}  // namespace kestrova::testing
