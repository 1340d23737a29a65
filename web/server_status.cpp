#include "web/server_status.h"

#include "language/language.h"
#include "web/listen_address.h"

namespace kestrova::web {

QString ServerStatusText(const ServerStatus& s) {
  using language::TextId;
  using language::Tr;
  const QString where = HostAndPort(s.address, s.port);
  switch (s.state) {
    case ServerState::Off: return Tr(TextId::WebWindow_OffStatus);
    case ServerState::Running: return Tr(TextId::WebWindow_RunningStatus).arg(where);
    case ServerState::AddressInvalid: return Tr(TextId::WebWindow_AddressMessage);
    case ServerState::PortInUse: return Tr(TextId::WebWindow_PortInUseStatus).arg(where);
    case ServerState::AddressUnavailable: return Tr(TextId::WebWindow_AddressUnavailableStatus).arg(where);
    case ServerState::NoPermission: return Tr(TextId::WebWindow_NoPermissionStatus).arg(where);
    case ServerState::Failed: return Tr(TextId::WebWindow_FailedStatus).arg(where, s.detail);
  }
  return {};
}

QString ExportStatusText(const ExportStatus& s) {
  using language::TextId;
  using language::Tr;
  switch (s.state) {
    case ExportState::Off: return Tr(TextId::WebWindow_ExportOffStatus);
    case ExportState::Waiting: return Tr(TextId::WebWindow_ExportWaitingStatus);
    case ExportState::Written: return Tr(TextId::WebWindow_ExportedStatus).arg(s.time.time().toString(u"HH:mm:ss"));
    case ExportState::Failed: return Tr(TextId::WebWindow_ExportFailedStatus).arg(s.file, s.detail);
  }
  return {};
}

}  // namespace kestrova::web
