// What became of the web server and of the export, and their texts for the
// window in the station's language.
#pragma once

#include <QDateTime>
#include <QString>

namespace kestrova::web {

enum class ServerState {
  Off,
  Running,
  AddressInvalid,      // the address is not an IP address
  PortInUse,           // another program listens there
  AddressUnavailable,  // not an address of this computer
  NoPermission,        // a port below 1024 without the right
  Failed,              // anything else; `detail` says what
};

struct ServerStatus {
  ServerState state = ServerState::Off;
  QString address;
  int port = 0;
  QString detail;

  friend bool operator==(const ServerStatus&, const ServerStatus&) = default;
};

enum class ExportState { Off, Waiting, Written, Failed };

struct ExportStatus {
  ExportState state = ExportState::Off;
  QDateTime time;  // Written: when
  QString file;    // Failed: the file that could not be written
  QString detail;  // Failed: why

  friend bool operator==(const ExportStatus&, const ExportStatus&) = default;
};

// In the current language (language::Tr).
QString ServerStatusText(const ServerStatus& status);
QString ExportStatusText(const ExportStatus& status);

}  // namespace kestrova::web
