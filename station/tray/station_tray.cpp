#include "station/tray/station_tray.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QWidget>

namespace kestrova::station {

StationTray::StationTray(BarometerLink& barometer, QWidget& mainWindow, QObject* parent)
    : QObject(parent), barometer_(barometer), mainWindow_(mainWindow) {
  if (!Available()) return;
  QIcon picture = QIcon::fromTheme(QStringLiteral("kestrova"), QIcon(QStringLiteral(":/kestrova/kestrova.svg")));
  if (picture.isNull()) picture = QApplication::windowIcon();
  icon_ = std::make_unique<QSystemTrayIcon>(picture);
  icon_->setObjectName(QStringLiteral("TrayIcon"));
  connect(icon_.get(), &QSystemTrayIcon::activated, this, &StationTray::Activated);
  connect(&barometer_, &BarometerLink::changed, this, &StationTray::ShowBarometer);
  // Alarms come from the icon, as the desktop shows its messages.
  barometer_.SetNotifier([this](const platform::Notification& n) {
    if (icon_)
      icon_->showMessage(n.summary, n.body,
                         n.urgency == platform::Notification::Urgency::Critical ? QSystemTrayIcon::Warning
                                                                                : QSystemTrayIcon::Information);
  });
  ShowBarometer();
  icon_->show();
}

StationTray::~StationTray() {
  if (icon_) barometer_.SetNotifier({});
}

bool StationTray::Available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

QString StationTray::ToolTip() const {
  const QString summary = barometer_.Summary(BarometerLink::CurrentTextLanguage(), QLocale::system().decimalPoint());
  return summary.isEmpty() ? QStringLiteral("Kestrova") : QStringLiteral("Kestrova\n") + summary;
}

void StationTray::ShowBarometer() {
  if (icon_) icon_->setToolTip(ToolTip());
}

void StationTray::Activated(QSystemTrayIcon::ActivationReason reason) {
  if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
  if (mainWindow_.isVisible() && !mainWindow_.isMinimized()) {
    mainWindow_.hide();
    return;
  }
  mainWindow_.showNormal();
  mainWindow_.raise();
  mainWindow_.activateWindow();
}

}  // namespace kestrova::station
