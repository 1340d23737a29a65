// The web server's settings: section "Web" of Kestrova.ini. Integers and
// booleans are read and written as the station's own keys are. A missing
// key, or a value that is not usable (see ValidateWebSettings), gives the
// default, so a hand-edited file can never make the station listen where the
// window would refuse it or write into a folder given by a relative path.
#pragma once

#include <QString>
#include <QStringList>

#include "settings/ini_file.h"
#include "settings/settings_section.h"

namespace kestrova::web {

inline constexpr char16_t kSectionWeb[] = u"Web";

inline constexpr char kWebDefaultAddress[] = "127.0.0.1";
inline constexpr int kWebDefaultPort = 8080;

struct WebSettings {
  bool enabled = false;                                       // "Enabled"
  QString address = QString::fromLatin1(kWebDefaultAddress);  // "Address": an IPv4 or IPv6 address
  int port = kWebDefaultPort;                                 // "Port", 1..65535
  QString exportFolder;                                       // "ExportFolder": absolute, or empty for none
  // "FtpUpload": the exported files that changed go with each FTP upload.
  // Written only once it was set (or the file had it): a section written
  // before this key existed keeps its four keys.
  bool ftpUpload = false;

  friend bool operator==(const WebSettings&, const WebSettings&) = default;
};

// The keys in the order they are written ("FtpUpload" only when set, see
// WebSettings).
const QStringList& WebKeys();

// What is wrong with a value, for the window to show.
enum class WebProblem {
  None,
  AddressInvalid,  // not an IPv4 or IPv6 address ("0.0.0.0" and "::" listen on every one)
  PortOutOfRange,  // not 1..65535
  FolderInvalid,   // not an absolute path, or with a control character
};
WebProblem ValidateAddress(const QString& address);
WebProblem ValidateExportFolder(const QString& folder);
// The first problem of the whole set, in the order address, port, folder.
WebProblem ValidateWebSettings(const WebSettings& settings);

// Reads section "Web"; see the top of this file for the fall-backs.
WebSettings ReadWebSettings(const settings::IniFile& ini);
// Writes every key of section "Web" into `ini` (in memory; call ini.Save()).
// A section that does not exist yet goes to the end of the file.
bool WriteWebSettings(settings::IniFile& ini, const WebSettings& settings);

// Section [Web] in the settings model.
inline const settings::SectionType<WebSettings> kWebSection{
    settings::SettingKey::WebSection, kSectionWeb, [] { return WebSettings{}; }, ReadWebSettings, WriteWebSettings};

}  // namespace kestrova::web
