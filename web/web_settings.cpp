#include "web/web_settings.h"

#include <QDir>

#include "web/listen_address.h"

namespace kestrova::web {

const QStringList& WebKeys() {
  static const QStringList keys{"Enabled", "Address", "Port", "ExportFolder", "FtpUpload"};
  return keys;
}

WebProblem ValidateAddress(const QString& address) {
  return ParseListenAddress(address, kWebDefaultPort) ? WebProblem::None : WebProblem::AddressInvalid;
}

WebProblem ValidateExportFolder(const QString& folder) {
  if (folder.isEmpty()) return WebProblem::None;
  for (QChar c : folder)
    if (c.category() == QChar::Other_Control) return WebProblem::FolderInvalid;
  if (!QDir::isAbsolutePath(folder)) return WebProblem::FolderInvalid;
  return WebProblem::None;
}

WebProblem ValidateWebSettings(const WebSettings& s) {
  if (ValidateAddress(s.address) != WebProblem::None) return WebProblem::AddressInvalid;
  if (s.port < 1 || s.port > 65535) return WebProblem::PortOutOfRange;
  return ValidateExportFolder(s.exportFolder);
}

WebSettings ReadWebSettings(const settings::IniFile& ini) {
  const WebSettings d;
  WebSettings s;
  s.enabled = ini.ReadBool(kSectionWeb, u"Enabled", d.enabled);
  s.address = ini.ReadString(kSectionWeb, u"Address", d.address);
  if (ValidateAddress(s.address) != WebProblem::None) s.address = d.address;
  s.port = ini.ReadInteger(kSectionWeb, u"Port", d.port);
  if (s.port < 1 || s.port > 65535) s.port = d.port;
  s.exportFolder = ini.ReadString(kSectionWeb, u"ExportFolder", d.exportFolder);
  if (ValidateExportFolder(s.exportFolder) != WebProblem::None) s.exportFolder = d.exportFolder;
  s.ftpUpload = ini.ReadBool(kSectionWeb, u"FtpUpload", d.ftpUpload);
  return s;
}

bool WriteWebSettings(settings::IniFile& ini, const WebSettings& s) {
  if (!ini.WriteBool(kSectionWeb, u"Enabled", s.enabled) || !ini.WriteString(kSectionWeb, u"Address", s.address) ||
      !ini.WriteInteger(kSectionWeb, u"Port", s.port) || !ini.WriteString(kSectionWeb, u"ExportFolder", s.exportFolder))
    return false;
  // Left out until it is set, so that a section written before it existed
  // stays as it was.
  if (!s.ftpUpload && !ini.Value(kSectionWeb, u"FtpUpload")) return true;
  return ini.WriteBool(kSectionWeb, u"FtpUpload", s.ftpUpload);
}

}  // namespace kestrova::web
