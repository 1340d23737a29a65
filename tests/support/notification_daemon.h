// A real desktop notification service for a test: dunst on a virtual display
// (Xvfb) of its own, serving org.freedesktop.Notifications on a private
// session bus (dbus_session.h). History() asks it, through dunstctl, what it
// was given. Everything is started by the test and ended with it.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <vector>

#include "tests/support/dbus_session.h"

namespace kestrova::testing {

struct ShownNotification {
  QString appName, summary, body;
};

class NotificationDaemon {
 public:
  NotificationDaemon() {
    if (!bus_.Address().isEmpty()) Start();
  }
  ~NotificationDaemon() {
    for (QProcess* p : {&dunst_, &display_}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(5000)) {
        p->kill();
        p->waitForFinished(5000);
      }
    }
  }
  NotificationDaemon(const NotificationDaemon&) = delete;
  NotificationDaemon& operator=(const NotificationDaemon&) = delete;

  const QString& BusAddress() const { return bus_.Address(); }
  // Empty when the service runs; else why not.
  const QString& Error() const { return error_; }

  // Every notification the service was given, oldest first: the ones shown
  // are closed first, which moves them into its history.
  std::vector<ShownNotification> History() {
    Control({QStringLiteral("close-all")});
    std::vector<ShownNotification> shown;
    const QJsonDocument doc = QJsonDocument::fromJson(Control({QStringLiteral("history")}));
    const QJsonArray entries = doc.object().value("data").toArray().at(0).toArray();
    for (const QJsonValue& v : entries) {
      const QJsonObject n = v.toObject();
      const auto field = [&](const char* name) { return n.value(name).toObject().value("data").toString(); };
      shown.push_back({field("appname"), field("summary"), field("body")});
    }
    std::reverse(shown.begin(), shown.end());  // dunst lists the newest first
    return shown;
  }

 private:
  void Start() {
    // The display's number comes back on the descriptor given.
    display_.setProgram(QStringLiteral("Xvfb"));
    display_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp")});
    display_.start();
    QByteArray number;
    while (!number.contains('\n') && display_.waitForReadyRead(10000)) number += display_.readAllStandardOutput();
    if (number.trimmed().isEmpty()) {
      error_ = QStringLiteral("Xvfb gave no display");
      return;
    }
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert(QStringLiteral("DISPLAY"), ':' + QString::fromLatin1(number.trimmed()));
    env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.Address());
    QFile config(dir_.filePath(QStringLiteral("dunstrc")));
    if (config.open(QIODevice::WriteOnly)) config.write("[global]\n    history_length = 50\n");
    config.close();
    dunst_.setProcessEnvironment(env_);
    dunst_.setProcessChannelMode(QProcess::MergedChannels);
    dunst_.setStandardOutputFile(QProcess::nullDevice());
    dunst_.start(QStringLiteral("dunst"), {QStringLiteral("-config"), config.fileName()});
    if (!dunst_.waitForStarted(5000)) {
      error_ = QStringLiteral("cannot start dunst: ") + dunst_.errorString();
      return;
    }
    // Ready once it answers on the bus.
    for (int i = 0; i < 100; ++i) {
      if (Control({QStringLiteral("is-paused")}).trimmed() == "false") return;
      QThread::msleep(50);
    }
    error_ = QStringLiteral("dunst does not answer on the bus");
  }

  QByteArray Control(const QStringList& arguments) {
    QProcess ctl;
    ctl.setProcessEnvironment(env_);
    ctl.start(QStringLiteral("dunstctl"), arguments);
    ctl.waitForFinished(5000);
    return ctl.readAllStandardOutput();
  }

  PrivateSessionBus bus_;
  QTemporaryDir dir_;
  QProcess display_;
  QProcess dunst_;
  QProcessEnvironment env_;
  QString error_;
};

}  // namespace kestrova::testing
