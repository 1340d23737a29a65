// One running station per user and desktop session. The first start becomes
// the primary and listens on a local socket; a later start finds it there,
// asks it to restore and raise its window, and ends.
//
//   SingleInstance instance;
//   if (!instance.TryBecomePrimary()) { instance.NotifyPrimary(); return 0; }
//   QObject::connect(&instance, &SingleInstance::activationRequested, ...);
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace kestrova::platform {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // "kestrova-<uid>-<hash of XDG_SESSION_ID, DISPLAY and WAYLAND_DISPLAY>".
  static QString DefaultKey();
  // The key of a copy started with no desktop session at all (a systemd
  // user service): "kestrova-<uid>-<hash of three empty values>".
  static QString SessionlessKey();
  // The key of the station running without a window (kestrova --service),
  // one per user whatever the session: "kestrova-<uid>-service".
  static QString ServiceKey();

  // The socket lives in the private temporary folder (TempFolder), so no other
  // user can take its name or listen in.
  explicit SingleInstance(const QString& key = DefaultKey(), QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this process is now the primary; false when a primary already
  // runs (or the socket cannot be set up, which also counts as "not first").
  // A socket left behind by a primary that crashed is removed and taken over.
  bool TryBecomePrimary();
  bool IsPrimary() const { return server_.isListening(); }

  // Asks the running primary to show its window. True when the request was
  // delivered.
  bool NotifyPrimary();

  // Full path of the local socket.
  QString ServerName() const { return serverName_; }

 signals:
  // In the primary: another start asked for the window to be restored and raised.
  void activationRequested();

 private:
  void OnNewConnection();
  bool PrimaryAnswers();

  QString serverName_;
  QLocalServer server_;
};

}  // namespace kestrova::platform
