// The station program: one copy per user and desktop session, five windows
// that live until the main window closes.
#include <QApplication>
#include <QDateTime>
#include <QIcon>

#include "platform/dialogs/dialogs.h"
#include "platform/hid/hid_platforms.h"
#include "sensor/hid_unit.h"
#include "station/app/program_windows.h"
#include "platform/singleinstance/single_instance.h"
#include "station/app/termination_signals.h"

using namespace kestrova;

int main(int argc, char** argv) {
  // First of all: a signal from here on is handled once the station is up.
  station::InstallTerminationSignalHandlers();
  QApplication app(argc, argv);
  QApplication::setApplicationName("Kestrova");
  QApplication::setApplicationDisplayName("Quendal");
  QApplication::setApplicationVersion(KESTROVA_VERSION);
  QApplication::setWindowIcon(QIcon(":/kestrova/kestrova.svg"));
  QApplication::setDesktopFileName("kestrova");

  // A station running as a service has no desktop session; a start from any
  // session hands over to it too.
  if (platform::SingleInstance::DefaultKey() != platform::SingleInstance::SessionlessKey()) {
    platform::SingleInstance service(platform::SingleInstance::SessionlessKey());
    if (service.notifyPrimary()) return 0;
  }
  platform::SingleInstance instance;
  if (!instance.tryBecomePrimary()) {
    instance.notifyPrimary();
    return 0;
  }

  // The real seams: the system's HID devices (or the simulator's), sensor
  // notices and questions in message boxes, the wall clock.
  platform::QtDialogs dialogs;
  station::StationSeams seams;
  seams.hid.platform = &platform::SystemHidPlatform();
  seams.hid.notice = [&dialogs](const std::string& text, const std::string& caption) {
    dialogs.messageBox(nullptr, QString::fromStdString(text), QString::fromStdString(caption),
                       platform::MessageIcon::Error);
  };
  seams.windows.dialogs = &dialogs;
  seams.windows.clock = [] { return QDateTime::currentDateTime(); };

  station::ProgramWindows windows(seams);
  station::TForm1& form1 = windows.form1;

  QObject::connect(&instance, &platform::SingleInstance::activationRequested, &form1, [&form1] {
    form1.setWindowState((form1.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    form1.show();
    form1.raise();
    form1.activateWindow();
  });

  station::CloseOnTerminationSignals(&form1, [&form1](QString* failedPath) { return form1.CloseForSignal(failedPath); });
  form1.show();
  return app.exec();
}
