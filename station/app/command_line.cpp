#include "station/app/command_line.h"

#include <array>

namespace kestrova::station {

namespace {

struct QtOption {
  const char* name;  // without its dashes
  bool takesValue;
};

// The options QApplication reads itself (with one dash or two, a value
// after a blank or after "="); they are left to it.
constexpr std::array kQtOptions{
    QtOption{"platform", true},
    QtOption{"platformpluginpath", true},
    QtOption{"platformtheme", true},
    QtOption{"plugin", true},
    QtOption{"qmljsdebugger", true},
    QtOption{"qwindowgeometry", true},
    QtOption{"geometry", true},
    QtOption{"qwindowtitle", true},
    QtOption{"title", true},
    QtOption{"qwindowicon", true},
    QtOption{"icon", true},
    QtOption{"style", true},
    QtOption{"stylesheet", true},
    QtOption{"session", true},
    QtOption{"display", true},
    QtOption{"name", true},
    QtOption{"reverse", false},
    QtOption{"widgetcount", false},
    QtOption{"nograb", false},
    QtOption{"dograb", false},
    QtOption{"sync", false},
    QtOption{"visual", true},
    QtOption{"ncols", true},
    QtOption{"cmap", false},
    QtOption{"im", true},
    QtOption{"inputstyle", true},
    QtOption{"nocrashhandler", false},
};

// How many arguments from `at` are one option of Qt's (itself, and its value
// when that is the next argument); 0 for anything else.
int QtOptionLength(const QStringList& arguments, qsizetype at) {
  QString word = arguments[at];
  if (word.startsWith(QLatin1String("--")))
    word = word.mid(2);
  else if (word.startsWith(u'-'))
    word = word.mid(1);
  else
    return 0;
  const qsizetype equals = word.indexOf(u'=');
  const bool valueAttached = equals >= 0;
  if (valueAttached) word.truncate(equals);
  for (const QtOption& option : kQtOptions) {
    if (word != QLatin1String(option.name)) continue;
    if (valueAttached) return option.takesValue ? 1 : 0;
    return option.takesValue && at + 1 < arguments.size() ? 2 : (option.takesValue ? 0 : 1);
  }
  return 0;
}

}  // namespace

QStringList WithoutQtOptions(const QStringList& arguments) {
  QStringList own;
  for (qsizetype i = 0; i < arguments.size();) {
    const int length = QtOptionLength(arguments, i);
    if (length > 0) {
      i += length;
      continue;
    }
    own << arguments[i++];
  }
  return own;
}

CommandLine ParseCommandLine(const QStringList& arguments) {
  CommandLine c;
  c.arguments = arguments;
  const QStringList own = WithoutQtOptions(arguments);
  for (const QString& a : own) {
    if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      c.mode = CommandLine::Mode::Help;
      return c;
    }
    if (a == QLatin1String("--version") || a == QLatin1String("-v")) {
      c.mode = CommandLine::Mode::Version;
      return c;
    }
  }
  if (own.isEmpty()) return c;
  const QString& first = own.front();
  if (first == QLatin1String("--service") && own.size() == 1) {
    c.mode = CommandLine::Mode::Service;
  } else if (first == QLatin1String("--check-sensor") && arguments.size() == 1) {
    c.mode = CommandLine::Mode::CheckSensor;
  } else if (first == QLatin1String("--import") || first == QLatin1String("--export")) {
    c.mode = CommandLine::Mode::Other;
    c.arguments = own;
  } else {
    // Options of Qt's that are not in the table (-something) are left to Qt.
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
      "      --station NAME  with --import or --export: the station's name in the\n"
      "                   archive (default: the name the station archives under)\n"
      "  -h, --help       show this text\n"
      "  -v, --version    show the version\n"
      "\n"
      "Qt's own options (--platform NAME, --style NAME, ...) are taken as well.\n"
      "\n"
      "The archive keeps every measurement: a SQLite file, or a PostgreSQL server\n"
      "that stations share (Options > Archive..., or [Archive] in Kestrova.ini).\n"
      "The web server serves the station's page, JSON, events and metrics (off by\n"
      "default; Options > Web server..., or [Web] Enabled=1, Address, Port in\n"
      "Kestrova.ini), also under --service.\n"
      "\n"
      "Files: the settings in ~/.config/Kestrova/Kestrova.ini, the day's list and\n"
      "graphs in ~/Documents/Kestrova/, the day journal in ~/.local/state/kestrova/,\n"
      "the archive in ~/.local/share/kestrova/archive.sqlite.\n");
}

}  // namespace kestrova::station
