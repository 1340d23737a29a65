// What the command line asks of the program, read before any window or
// display is touched: --help and --version answer on standard output and
// end; --service runs the station without a window; --check-sensor tells
// what became of the sensor and ends.
#pragma once

#include <QString>
#include <QStringList>

namespace kestrova::station {

struct CommandLine {
  enum class Mode {
    Desktop,      // the windows (the default)
    Service,      // no window at all
    CheckSensor,  // why the sensor is, or is not, found (no display)
    Help,
    Version,
    Other,  // a command of its own (--import, --export), handled by its part
    Wrong,  // an option nobody knows: the usage on stderr, status 2
  };
  Mode mode = Mode::Desktop;
  QStringList arguments;  // without the program's name (for Other: without Qt's options)
  QString wrong;          // the option not known
};

// `arguments` without the program's name. Qt's own options (-platform,
// --style fusion, --platform=offscreen, ...) are left to Qt: they change no
// mode and are no wrong option.
CommandLine ParseCommandLine(const QStringList& arguments);
// `arguments` without Qt's own options and their values.
QStringList WithoutQtOptions(const QStringList& arguments);

// The text of --help.
QString UsageText();

}  // namespace kestrova::station
