// Where the archive is: section "Archive" of Kestrova.ini, read and written by
// the same rules as the other sections (integers and booleans as there, the
// password scrambled like the FTP, Weather Underground and MQTT ones). A
// missing key, or a value that is not usable, gives the default.
#pragma once

#include <QString>
#include <QStringList>

#include "archive/archive_store.h"
#include "settings/ini_file.h"
#include "settings/settings_section.h"

namespace kestrova::archive {

inline constexpr char16_t kSectionArchive[] = u"Archive";
inline constexpr int kPostgresDefaultPort = 5432;

enum class Backend { Sqlite, Postgresql };

struct ArchiveSettings {
  Backend backend = Backend::Sqlite;              // "Backend": "sqlite" or "postgresql"
  QString host;                                   // "Host": a name, an address, or a socket folder ("/run/postgresql")
  int port = kPostgresDefaultPort;                // "Port", 1..65535
  QString database = QStringLiteral("kestrova");  // "Database"
  QString user;                                   // "User"; empty: the login name
  QString password;                               // "Password", stored scrambled
  // "TLS": encrypted, with the server's certificate and host name checked
  // against ~/.postgresql/root.crt or else the system's certificates. Off: an
  // encrypted connection when the server offers one, unchecked.
  bool tls = false;
  QString stationName;  // "StationName": the station's identity; empty: the name it took (station_record.h)

  friend bool operator==(const ArchiveSettings&, const ArchiveSettings&) = default;
};

// What keeps settings from being written or used (the window refuses them).
enum class ArchiveSettingsProblem { None, PortOutOfRange, HostInvalid, NameInvalid };

// The first problem of `settings`: a port out of range, a host name with
// blanks, a name with a line break.
ArchiveSettingsProblem ValidateArchiveSettings(const ArchiveSettings& settings);
// The message for a refused value, in the current language; empty for None.
QString ArchiveSettingsProblemText(ArchiveSettingsProblem problem);

// The keys in the order they are written.
const QStringList& ArchiveKeys();

// Reads section "Archive"; see the top of this file for the fall-backs.
ArchiveSettings ReadArchiveSettings(const settings::IniFile& ini);
// Writes every key of section "Archive" into `ini` (in memory; call
// ini.Save()). A section that does not exist yet goes to the end of the file.
bool WriteArchiveSettings(settings::IniFile& ini, const ArchiveSettings& settings);

// Opens the archive the settings name: the SQLite file at `sqlitePath` or the
// PostgreSQL server.
StoreFactory MakeStoreFactory(const ArchiveSettings& settings, const QString& sqlitePath);

// Section [Archive] in the settings model.
inline const settings::SectionType<ArchiveSettings> kArchiveSection{settings::SettingKey::ArchiveSection,
                                                                    kSectionArchive, [] { return ArchiveSettings{}; },
                                                                    ReadArchiveSettings, WriteArchiveSettings};

}  // namespace kestrova::archive
