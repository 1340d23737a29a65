// The station's record in the archive, owned once: the archive the settings
// name (its stores: the SQLite file or the PostgreSQL server) and the name
// the station's rows go under there (its identity). The core's writer, the
// web's history, the windows and the command line's --import and --export
// all take both from here, and follow changed().
//
// The identity is the place, not the sensor: a replaced sensor's rows go on
// under the same name. It is [Archive] StationName when the user set one;
// else the name the station took when it first needed one, kept in
// "station-name" in the station's state folder (beside the day journals).
// That first name is, in this order:
//   - the serial number the station archived its rows under before it kept
//     a name of its own ("sensor-serial" in the same folder), so that those
//     rows stay where they are, unmoved;
//   - the one name a SQLite archive already holds rows under (an archive
//     brought from another computer);
//   - the computer's host name ("station" when it has none), which keeps
//     the stations that share a PostgreSQL server apart.
// Nothing is read or written before the settings file is (loaded()).
#pragma once

#include <QObject>
#include <QString>

#include "archive/archive_settings.h"
#include "archive/archive_store.h"
#include "settings/settings_model.h"

namespace kestrova::archive {

// What "station-name" holds; empty when it holds nothing usable.
QString KeptStationName(const QString& stateFolder);

class StationRecord : public QObject {
  Q_OBJECT
 public:
  // `sqlitePath` empty: the default archive file. `stateFolder`: where the
  // name is kept (empty: nowhere; a name is still taken for this run).
  StationRecord(settings::SettingsModel& settings, QString sqlitePath, QString stateFolder, QObject* parent = nullptr);

  // Whether the settings were read (before that the rest is empty).
  bool Known() const { return known_; }
  // The name the station's rows go under.
  const QString& Identity() const { return identity_; }
  // The archive's stores, as section [Archive] names them.
  const StoreFactory& Stores() const { return stores_; }
  const ArchiveSettings& Settings() const { return settings_; }
  // The SQLite file (used with the "sqlite" backend); empty without a home.
  const QString& SqlitePath() const { return sqlitePath_; }
  // Counts the changes (each changed() adds one).
  int Changes() const { return changes_; }

 signals:
  // The stores or the identity changed (the first time: the settings were read).
  void changed();

 private:
  void Update();
  // The kept name, or the name taken now and kept.
  QString StationName(const ArchiveSettings& settings, const StoreFactory& stores);

  settings::SettingsModel& model_;
  QString sqlitePath_;
  QString stateFolder_;
  bool known_ = false;
  int changes_ = 0;
  ArchiveSettings settings_;
  StoreFactory stores_;
  QString identity_;
};

}  // namespace kestrova::archive
