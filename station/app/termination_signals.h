// SIGTERM, SIGINT and SIGHUP end the station the way its close does: the
// day's graphs, list and settings are saved when the session or a service
// manager ends it. A settings file that cannot be written does not keep the
// station running as it keeps the window's own close from going through:
// the day's files are saved, the settings file is left as it is, stderr says
// why, and the exit status is 1.
#pragma once

namespace kestrova::station {

class TForm1;

void CloseOnTerminationSignals(TForm1* window);

}  // namespace kestrova::station
