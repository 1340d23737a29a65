#include "platform/singleinstance/single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QLockFile>

#include "platform/folders/folders.h"

namespace kestrova::platform {

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 2000;
constexpr int kStartLockTimeoutMs = 5000;
const QByteArray kActivate = QByteArrayLiteral("activate\n");

}  // namespace

namespace {
QString KeyOf(bool withSession) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (const char* name : {"XDG_SESSION_ID", "DISPLAY", "WAYLAND_DISPLAY"}) {
    if (withSession) hash.addData(qgetenv(name));
    hash.addData(QByteArrayView("\n"));
  }
  return QStringLiteral("kestrova-%1-%2")
      .arg(static_cast<qulonglong>(::geteuid()))
      .arg(QString::fromLatin1(hash.result().toHex().left(16)));
}
}  // namespace

QString SingleInstance::DefaultKey() { return KeyOf(true); }
QString SingleInstance::SessionlessKey() { return KeyOf(false); }
QString SingleInstance::ServiceKey() {
  return QStringLiteral("kestrova-%1-service").arg(static_cast<qulonglong>(::geteuid()));
}

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent), serverName_(TempFolder() + key) {
  // No socket options: with them Qt binds in a side folder and renames the
  // socket into place, which would silently replace a running primary's
  // socket. The private folder already keeps other users out.
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
}

SingleInstance::~SingleInstance() {
  server_.close();  // removes the socket file
}

bool SingleInstance::PrimaryAnswers() {
  QLocalSocket probe;
  probe.connectToServer(serverName_);
  const bool answered = probe.waitForConnected(kConnectTimeoutMs);
  probe.abort();
  return answered;
}

bool SingleInstance::TryBecomePrimary() {
  if (server_.isListening()) return true;
  // Two starts at the same moment must not both find the socket stale and
  // both listen: the check and the listen happen under a lock.
  QLockFile lock(serverName_ + QStringLiteral(".lock"));
  if (!lock.tryLock(kStartLockTimeoutMs)) return false;

  if (server_.listen(serverName_)) return true;
  if (server_.serverError() != QAbstractSocket::AddressInUseError) return false;
  if (PrimaryAnswers()) return false;
  // Nobody answers on the name: a primary that crashed left its socket.
  QLocalServer::removeServer(serverName_);
  return server_.listen(serverName_);
}

bool SingleInstance::NotifyPrimary() {
  QLocalSocket socket;
  socket.connectToServer(serverName_);
  if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
  socket.write(kActivate);
  const bool sent = socket.waitForBytesWritten(kWriteTimeoutMs) || socket.bytesToWrite() == 0;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kWriteTimeoutMs);
  return sent;
}

void SingleInstance::OnNewConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A probe from a starting copy connects and leaves without a word; only
    // the activation request raises the window.
    auto readRequest = [this, socket] {
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > 64) socket->abort();  // not one of ours
        return;
      }
      const QByteArray line = socket->readLine(64);
      socket->disconnectFromServer();
      if (line == kActivate) emit activationRequested();
    };
    connect(socket, &QLocalSocket::readyRead, this, readRequest);
    if (socket->bytesAvailable() > 0) readRequest();
  }
}

}  // namespace kestrova::platform
