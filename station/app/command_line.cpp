#include "station/app/command_line.h"

namespace kestrova::station {

CommandLine ParseCommandLine(const QStringList& arguments) {
  CommandLine c;
  c.arguments = arguments;
  for (const QString& a : arguments) {
    if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      c.mode = CommandLine::Mode::Help;
      return c;
    }
    if (a == QLatin1String("--version") || a == QLatin1String("-v")) {
      c.mode = CommandLine::Mode::Version;
      return c;
    }
  }
  if (arguments.isEmpty()) return c;
  const QString& first = arguments.front();
  if (first == QLatin1String("--service") && arguments.size() == 1) {
    c.mode = CommandLine::Mode::Service;
  } else if (first == QLatin1String("--check-sensor") && arguments.size() == 1) {
    c.mode = CommandLine::Mode::CheckSensor;
  } else if (first == QLatin1String("--import") || first == QLatin1String("--export")) {
    c.mode = CommandLine::Mode::Other;
  } else {
    // Qt's own options (-platform, -style...) are left to Qt.
    c.mode = first.startsWith(QLatin1String("--")) ? CommandLine::Mode::Wrong : CommandLine::Mode::Desktop;
    c.wrong = first;
  }
  return c;
}

QString UsageText() {
  return QStringLiteral(
      "Usage: kestrova [OPTION]\n"
      "The Kestrova weather station for the USB barometric sensor.\n"
      "\n"
      "  (none)           the station with its windows\n"
      "  --service        the station without any window (a systemd user service,\n"
      "                   a computer without a screen); no display is needed\n"
      "  --check-sensor   tell whether the sensor is found and may be opened, and\n"
      "                   read it once; no display is needed\n"
      "  --import PATH... add the station's day files and journals to the archive\n"
      "  --export --from YYYY-MM-DD --to YYYY-MM-DD [--step SECONDS] FILE\n"
      "                   write a range of the archive as CSV ('-' for standard output)\n"
      "  -h, --help       show this text\n"
      "  -v, --version    show the version\n"
      "\n"
      "Files: the settings in ~/.config/Kestrova/Kestrova.ini, the day's list and\n"
      "graphs in ~/Documents/Kestrova/, the day journal in ~/.local/state/kestrova/.\n");
}

}  // namespace kestrova::station
