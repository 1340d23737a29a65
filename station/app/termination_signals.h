// SIGTERM, SIGINT and SIGHUP close the main window the normal way, so the
// day's graphs, list and settings are saved when the session or a service
// manager ends the station.
#pragma once

class QWidget;

namespace kestrova::station {

void CloseOnTerminationSignals(QWidget* window);

}  // namespace kestrova::station
