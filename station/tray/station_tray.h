// The station's icon in the desktop's tray (the windowed program only, and
// only where the desktop has a tray): its tooltip holds the latest pressure,
// which pressure it is, and the tendency; a click shows or hides the main
// window; the barometer's alarm notifications come from it.
#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

#include "station/core/barometer_link.h"

class QWidget;

namespace kestrova::station {

class StationTray : public QObject {
  Q_OBJECT
 public:
  // Makes the icon when the desktop has a tray (Available()); without one
  // the station goes on as before and notifications go to the desktop's
  // notification service.
  StationTray(BarometerLink& barometer, QWidget& mainWindow, QObject* parent = nullptr);
  ~StationTray() override;

  static bool Available();
  // The icon, or null without a tray.
  QSystemTrayIcon* Icon() { return icon_.get(); }
  QString ToolTip() const;

  // What a click does: the main window hidden or shown.
  void Activated(QSystemTrayIcon::ActivationReason reason);

 private:
  void ShowBarometer();

  BarometerLink& barometer_;
  QWidget& mainWindow_;
  std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace kestrova::station
