#include "archive/station_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include "archive/archive_reader.h"
#include "archive/sqlite_store.h"
#include "platform/files/atomic_file_writer.h"
#include "platform/files/checked_file.h"

namespace kestrova::archive {
namespace {

constexpr char kNameFile[] = "station-name";
// Where an earlier version kept the serial number whose rows it archived.
constexpr char kSerialFile[] = "sensor-serial";
// A name is a short line; anything longer is not ours.
constexpr qint64 kLongestFile = 1024;

// The file's first line, trimmed; nullopt when there is no such file (or it
// cannot be read, or is too long to be ours).
std::optional<QString> FirstLine(const QString& folder, const char* name) {
  if (folder.isEmpty()) return std::nullopt;
  const std::optional<QByteArray> bytes =
      platform::ReadCheckedFile(folder + u'/' + QLatin1String(name), platform::Links::NotFollowed, kLongestFile);
  if (!bytes) return std::nullopt;
  return QString::fromUtf8(*bytes).section(u'\n', 0, 0).trimmed();
}

}  // namespace

QString KeptStationName(const QString& stateFolder) { return FirstLine(stateFolder, kNameFile).value_or(QString()); }

StationRecord::StationRecord(settings::SettingsModel& settings, QString sqlitePath, QString stateFolder,
                             QObject* parent)
    : QObject(parent),
      model_(settings),
      sqlitePath_(sqlitePath.isEmpty() ? DefaultArchivePath() : std::move(sqlitePath)),
      stateFolder_(std::move(stateFolder)) {
  // Taken up now: a file read from here on fills it.
  model_.Section(kArchiveSection);
  connect(&model_, &settings::SettingsModel::loaded, this, &StationRecord::Update);
  connect(&model_, &settings::SettingsModel::changedKey, this, [this](settings::SettingKey key) {
    if (key == settings::SettingKey::ArchiveSection && known_) Update();
  });
}

void StationRecord::Update() {
  const ArchiveSettings& now = model_.Section(kArchiveSection);
  if (known_ && now == settings_) return;
  StoreFactory stores = MakeStoreFactory(now, sqlitePath_);
  const QString set = now.stationName.trimmed();
  QString identity = set.isEmpty() ? StationName(now, stores) : set;
  known_ = true;
  settings_ = now;
  stores_ = std::move(stores);
  identity_ = std::move(identity);
  ++changes_;
  emit changed();
}

QString StationRecord::StationName(const ArchiveSettings& settings, const StoreFactory& stores) {
  if (const QString kept = KeptStationName(stateFolder_); !kept.isEmpty()) return kept;
  QString name;
  if (const std::optional<QString> serial = FirstLine(stateFolder_, kSerialFile)) {
    // A sensor without a serial number archived as "station".
    name = serial->isEmpty() ? QStringLiteral("station") : *serial;
  } else if (settings.backend == Backend::Sqlite && !sqlitePath_.isEmpty() && QFile::exists(sqlitePath_)) {
    // A server that stations share holds other stations' names: only this
    // computer's own file is asked.
    ArchiveReader reader(stores);
    if (const std::optional<QStringList> names = reader.Stations(); names && names->size() == 1) name = names->front();
  }
  if (name.isEmpty()) name = QSysInfo::machineHostName().trimmed();
  if (name.isEmpty()) name = QStringLiteral("station");
  if (!stateFolder_.isEmpty()) {
    // The folder as the journal makes it: the user's alone.
    if (!QFileInfo::exists(stateFolder_) && QDir().mkpath(stateFolder_))
      QFile::setPermissions(stateFolder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    platform::WriteFileAtomically(stateFolder_ + u'/' + QLatin1String(kNameFile), name.toUtf8() + '\n');
  }
  return name;
}

}  // namespace kestrova::archive
