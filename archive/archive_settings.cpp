#include "archive/archive_settings.h"

#include "archive/postgres_store.h"
#include "archive/sqlite_store.h"
#include "language/language.h"
#include "settings/cp1252.h"
#include "settings/password_scramble.h"

namespace kestrova::archive {
namespace {

constexpr char16_t kSqliteName[] = u"sqlite";
constexpr char16_t kPostgresqlName[] = u"postgresql";

bool HasLineBreak(const QString& text) {
  return text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar(0));
}

}  // namespace

ArchiveSettingsProblem ValidateArchiveSettings(const ArchiveSettings& s) {
  if (s.port < 1 || s.port > 65535) return ArchiveSettingsProblem::PortOutOfRange;
  for (const QChar c : s.host) {
    if (c.isSpace() || c.category() == QChar::Other_Control) return ArchiveSettingsProblem::HostInvalid;
  }
  for (const QString* name : {&s.stationName, &s.database, &s.user, &s.password}) {
    if (HasLineBreak(*name)) return ArchiveSettingsProblem::NameInvalid;
  }
  return ArchiveSettingsProblem::None;
}

QString ArchiveSettingsProblemText(ArchiveSettingsProblem problem) {
  switch (problem) {
    case ArchiveSettingsProblem::None: return {};
    case ArchiveSettingsProblem::PortOutOfRange: return language::Tr(language::TextId::ArchiveWindow_PortMessage);
    case ArchiveSettingsProblem::HostInvalid: return language::Tr(language::TextId::ArchiveWindow_HostMessage);
    case ArchiveSettingsProblem::NameInvalid: return language::Tr(language::TextId::ArchiveWindow_NameMessage);
  }
  return {};
}

const QStringList& ArchiveKeys() {
  static const QStringList keys{"Backend", "Host", "Port", "Database", "User", "Password", "TLS", "StationName"};
  return keys;
}

ArchiveSettings ReadArchiveSettings(const settings::IniFile& ini) {
  const ArchiveSettings d;
  ArchiveSettings s;
  const QString backend = ini.ReadString(kSectionArchive, u"Backend", QString::fromUtf16(kSqliteName));
  s.backend =
      backend.compare(QStringView(kPostgresqlName), Qt::CaseInsensitive) == 0 ? Backend::Postgresql : Backend::Sqlite;
  s.host = ini.ReadString(kSectionArchive, u"Host", d.host);
  s.port = ini.ReadInteger(kSectionArchive, u"Port", d.port);
  if (s.port < 1 || s.port > 65535) s.port = d.port;
  s.database = ini.ReadString(kSectionArchive, u"Database", d.database);
  if (s.database.isEmpty()) s.database = d.database;
  s.user = ini.ReadString(kSectionArchive, u"User", d.user);
  if (const std::optional<QString> raw = ini.RawValue(kSectionArchive, u"Password"))
    s.password = settings::FromCp1252(settings::UnscramblePasswordBytes(settings::DecodeScrambledValue(*raw)));
  s.tls = ini.ReadBool(kSectionArchive, u"TLS", d.tls);
  s.stationName = ini.ReadString(kSectionArchive, u"StationName", d.stationName);
  return s;
}

bool WriteArchiveSettings(settings::IniFile& ini, const ArchiveSettings& s) {
  const QString scrambled =
      settings::EncodeScrambledValue(settings::ScramblePasswordBytes(settings::ToCp1252(s.password)));
  const QString backend = QString::fromUtf16(s.backend == Backend::Postgresql ? kPostgresqlName : kSqliteName);
  return ini.WriteString(kSectionArchive, u"Backend", backend) && ini.WriteString(kSectionArchive, u"Host", s.host) &&
         ini.WriteInteger(kSectionArchive, u"Port", s.port) &&
         ini.WriteString(kSectionArchive, u"Database", s.database) &&
         ini.WriteString(kSectionArchive, u"User", s.user) &&
         ini.WriteString(kSectionArchive, u"Password", scrambled) && ini.WriteBool(kSectionArchive, u"TLS", s.tls) &&
         ini.WriteString(kSectionArchive, u"StationName", s.stationName);
}

StoreFactory MakeStoreFactory(const ArchiveSettings& settings, const QString& sqlitePath) {
  if (settings.backend == Backend::Postgresql) {
    return [settings](StoreRole role) { return OpenPostgresStore(settings, role); };
  }
  return [sqlitePath](StoreRole role) { return OpenSqliteStore(sqlitePath, role); };
}

}  // namespace kestrova::archive
