// A private D-Bus session bus for a test: its own dbus-daemon, started and
// ended by the test, so that nothing reaches the desktop's bus.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace kestrova::testing {

class PrivateSessionBus {
 public:
  // Starts `dbus-daemon --session` and reads the address it listens on.
  PrivateSessionBus() {
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    daemon_.start();
    if (!daemon_.waitForStarted(5000)) {
      error_ = QStringLiteral("cannot start dbus-daemon: ") + daemon_.errorString();
      return;
    }
    QByteArray line;
    while (!line.contains('\n') && daemon_.waitForReadyRead(5000)) line += daemon_.readAllStandardOutput();
    address_ = QString::fromUtf8(line.trimmed());
    if (address_.isEmpty())
      error_ = QStringLiteral("dbus-daemon printed no address: ") + daemon_.readAllStandardError();
  }
  ~PrivateSessionBus() {
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(5000)) {
      daemon_.kill();
      daemon_.waitForFinished(5000);
    }
  }
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // Empty when the bus did not start; Error() says why.
  const QString& Address() const { return address_; }
  const QString& Error() const { return error_; }

 private:
  QProcess daemon_;
  QString address_;
  QString error_;
};

}  // namespace kestrova::testing
