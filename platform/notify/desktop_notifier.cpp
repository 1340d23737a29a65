#include "platform/notify/desktop_notifier.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace kestrova::platform {
namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";

QDBusMessage NotifyCall(const Notification& n) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(n.urgency)));
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("kestrova"));
  // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout) -> id
  call << n.appName << n.replacesId << n.icon << n.summary << n.body << QStringList() << hints
       << static_cast<qint32>(n.expireTimeoutMs);
  return call;
}

NotifyResult ResultOf(const QDBusMessage& reply) {
  NotifyResult result;
  if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1) {
    result.delivered = true;
    result.id = reply.arguments().constFirst().toUInt();
  } else if (reply.type() == QDBusMessage::ErrorMessage) {
    result.error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
  } else {
    result.error = QStringLiteral("unexpected answer from the notification service");
  }
  return result;
}

NotifyResult NotConnected(const QDBusConnection& bus) {
  NotifyResult result;
  result.error = QStringLiteral("no session bus: ") + bus.lastError().message();
  return result;
}

}  // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : DesktopNotifier(QDBusConnection::sessionBus(), parent) {}

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {}

void DesktopNotifier::Show(const Notification& notification, std::function<void(const NotifyResult&)> done,
                           int timeoutMs) {
  if (!bus_.isConnected()) {
    if (done) done(NotConnected(bus_));
    return;
  }
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(NotifyCall(notification), timeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher* w) {
    if (done) done(ResultOf(w->reply()));
    w->deleteLater();
  });
}

NotifyResult DesktopNotifier::ShowAndWait(const Notification& notification, int timeoutMs) {
  if (!bus_.isConnected()) return NotConnected(bus_);
  return ResultOf(bus_.call(NotifyCall(notification), QDBus::Block, timeoutMs));
}

}  // namespace kestrova::platform
