// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus), the one every Linux
// desktop and most tray programs provide.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>

namespace kestrova::platform {

struct Notification {
  enum class Urgency : uchar { Low = 0, Normal = 1, Critical = 2 };

  QString summary;
  QString body;  // plain text; the service may show a little markup
  Urgency urgency = Urgency::Normal;
  // How long it stays, in ms; -1: as the desktop chooses, 0: until dismissed.
  int expireTimeoutMs = -1;
  // A notification of ours to replace (its id from an earlier result); 0: a new one.
  quint32 replacesId = 0;
  QString appName = QStringLiteral("Kestrova");
  QString icon = QStringLiteral("kestrova");  // the installed icon's name
};

struct NotifyResult {
  bool delivered = false;  // the service took it and gave it an id
  quint32 id = 0;
  QString error;  // why not, when not delivered
};

class DesktopNotifier : public QObject {
  Q_OBJECT

 public:
  // Notifies on the user's session bus.
  explicit DesktopNotifier(QObject* parent = nullptr);
  // Notifies on `bus` (tests hand in a private one).
  explicit DesktopNotifier(const QDBusConnection& bus, QObject* parent = nullptr);

  // Sends without waiting; `done` (when given) gets the outcome on this
  // object's thread once the service answered, or after `timeoutMs`.
  void Show(const Notification& notification, std::function<void(const NotifyResult&)> done = {},
            int timeoutMs = kDefaultTimeoutMs);

  // Sends and waits for the answer, at most `timeoutMs`: for a caller that
  // has no event loop running.
  NotifyResult ShowAndWait(const Notification& notification, int timeoutMs = kDefaultTimeoutMs);

  static constexpr int kDefaultTimeoutMs = 5000;

 private:
  QDBusConnection bus_;
};

}  // namespace kestrova::platform
