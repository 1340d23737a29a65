// The station program: the station with its windows, one copy per user and
// desktop session; or the station without a window (--service); or one of
// the archive's commands (--import, --export); or the sensor's check
// (--check-sensor).
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QIcon>
#include <cstdio>

#include "archive/command/archive_command.h"
#include "archive/station_record.h"
#include "platform/dialogs/dialogs.h"
#include "platform/folders/folders.h"
#include "platform/hid/hid_platforms.h"
#include "platform/log/log.h"
#include "platform/singleinstance/single_instance.h"
#include "sensor/hid_unit.h"
#include "settings/settings_model.h"
#include "station/app/command_line.h"
#include "station/app/program_windows.h"
#include "station/app/sensor_check.h"
#include "station/app/service.h"
#include "station/app/startup_texts.h"
#include "station/app/termination_signals.h"
#include "station/journal/day_journal.h"

using namespace kestrova;

namespace {

void SetApplicationNames() {
  QCoreApplication::setApplicationName("Kestrova");
  QCoreApplication::setApplicationVersion(KESTROVA_VERSION);
}

// The archive's commands, without a window and without a display.
int RunArchiveCommand(int argc, char** argv, const QStringList& arguments) {
  QCoreApplication app(argc, argv);
  SetApplicationNames();
  // The station's record as the station has it: the archive the settings
  // name and the station's name there, so that files moved in land where
  // the History window and the web look.
  settings::SettingsModel settings;
  archive::StationRecord record(settings, {}, station::journal::DefaultJournalFolder());
  settings.LoadFile(platform::SettingsFolder() + QString::fromUtf16(settings::kSettingsFileName));
  QFile out, err;
  out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
  err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
  return archive::command::RunArchiveCommand(arguments, {record.Stores(), record.Identity()}, out, err)
      .value_or(archive::command::kExitUsage);
}

// Without a window: the core alone, on no display at all.
int RunService(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The pictures are drawn with Qt Charts, which needs the widgets' library,
  // but no widget is ever made.
  QApplication app(argc, argv);
  SetApplicationNames();
  platform::SingleInstance instance(platform::SingleInstance::ServiceKey());
  if (!instance.TryBecomePrimary()) {
    platform::Log(platform::LogPriority::Notice, "a station service is running already");
    return 0;
  }
  QObject::connect(&instance, &platform::SingleInstance::activationRequested, [] {
    platform::Log(platform::LogPriority::Notice, "a start with windows was told that this service measures");
  });
  station::CoreSeams seams;
  seams.hid.platform = &platform::SystemHidPlatform();
  station::StationService service(seams);
  station::CloseOnTerminationSignals(&service.Core(),
                                     [&service](QString* failedPath) { return service.Close(failedPath); });
  service.Start();
  return app.exec();
}

int RunDesktop(int argc, char** argv) {
  QApplication app(argc, argv);
  SetApplicationNames();
  QApplication::setApplicationDisplayName("Quendal");
  QApplication::setWindowIcon(QIcon(":/kestrova/kestrova.svg"));
  QApplication::setDesktopFileName("kestrova");
  platform::QtDialogs dialogs;

  // A station measuring as a service: this start says so and ends (two
  // stations on one sensor would each write the same day's files).
  {
    platform::SingleInstance service(platform::SingleInstance::ServiceKey());
    if (service.NotifyPrimary()) {
      const QString text = station::ServiceMeasuringText(
          station::SettingsFileLanguage(platform::SettingsFolder() + QString::fromUtf16(settings::kSettingsFileName)),
          platform::DataFolder());
      platform::Log(platform::LogPriority::Notice, text);
      if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        dialogs.MessageBox(nullptr, text, QStringLiteral("Kestrova"), platform::MessageIcon::Information);
      return 0;
    }
  }
  // A station started without a desktop session (by an older unit file)
  // takes a start from any session too.
  if (platform::SingleInstance::DefaultKey() != platform::SingleInstance::SessionlessKey()) {
    platform::SingleInstance sessionless(platform::SingleInstance::SessionlessKey());
    if (sessionless.NotifyPrimary()) return 0;
  }
  platform::SingleInstance instance;
  if (!instance.TryBecomePrimary()) {
    instance.NotifyPrimary();
    return 0;
  }

  // The real seams: the system's HID devices (or the simulator's), sensor
  // notices and questions in message boxes, the wall clock.
  station::StationSeams seams;
  seams.hid.platform = &platform::SystemHidPlatform();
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
  station::CloseOnTerminationSignals(&form1,
                                     [&form1](QString* failedPath) { return form1.CloseForSignal(failedPath); });
  form1.show();
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  // First of all: a signal from here on is handled once the station is up.
  station::InstallTerminationSignalHandlers();
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const station::CommandLine command = station::ParseCommandLine(arguments);
  switch (command.mode) {
    case station::CommandLine::Mode::Help: std::fputs(qUtf8Printable(station::UsageText()), stdout); return 0;
    case station::CommandLine::Mode::Version: std::printf("kestrova %s\n", KESTROVA_VERSION); return 0;
    case station::CommandLine::Mode::Wrong:
      std::fprintf(stderr, "kestrova: unknown option %s\n%s", qUtf8Printable(command.wrong),
                   qUtf8Printable(station::UsageText()));
      return 2;
    case station::CommandLine::Mode::Other: return RunArchiveCommand(argc, argv, command.arguments);
    case station::CommandLine::Mode::Service: return RunService(argc, argv);
    case station::CommandLine::Mode::CheckSensor: return station::RunSensorCheck(argc, argv);
    case station::CommandLine::Mode::Desktop: break;
  }
  return RunDesktop(argc, argv);
}
