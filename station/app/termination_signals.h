// SIGTERM, SIGINT and SIGHUP end the station the way its close does: the
// day's graphs, list and settings are saved when the session or a service
// manager ends it. A settings file that cannot be written does not keep the
// station running as it keeps the window's own close from going through:
// the day's files are saved, the settings file is left as it is, stderr says
// why, and the exit status is 1.
//
// The handlers are installed first thing at start-up, before anything that
// takes time: a signal that comes before the station is up is kept and
// handled as soon as it is.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace kestrova::station {

// Installs the handlers; the signals are noted until a close is given.
void InstallTerminationSignalHandlers();

// `close` ends the station for a signal (saving what it saves) and returns
// false with the path of a settings file it could not write. It runs on the
// thread of `context`, once, from its event loop; the program then exits.
void CloseOnTerminationSignals(QObject* context, std::function<bool(QString* failedPath)> close);

}  // namespace kestrova::station
