// The live settings of the station: the values of the 41 keys of
// "Kestrova.ini" while the program runs. The file is read into the model at
// start-up and written from it at close; the windows show its values in
// their controls and write each change back; the cycle, the graphs and the
// uploads read it. The keys themselves are described once, in
// settings_table.h.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "settings/settings_table.h"

namespace kestrova::settings {

class SettingsModel : public QObject {
  Q_OBJECT
 public:
  // Starts at the table defaults.
  explicit SettingsModel(QObject* parent = nullptr);

  const StationSettings& Values() const { return values_; }

  // One value; emits changedKey() with its key, and changed(), when it differs.
  template <typename V>
  void Set(V StationSettings::*field, const V& value) {
    if (values_.*field == value) return;
    values_.*field = value;
    emit changedKey(KeyOf(SettingField(field)));
    emit changed();
  }
  // Every value at once (emits loaded(), as a file read does).
  void SetValues(const StationSettings& values);

  // A section of the same file that another part of the program keeps: read
  // after the station's keys, written after them in the same save.
  struct ExtraSection {
    IniReadFn read;
    IniWriteFn write;
  };
  void AddSection(ExtraSection section) { sections_.push_back(std::move(section)); }

  // Reads `path` (a missing or unreadable file gives the defaults) and emits
  // loaded(); the windows then fill their controls and run their applied
  // handlers in the order of the table.
  void LoadFile(const QString& path);
  // Writes every key to `path`, keeping what the file holds besides; false
  // with the reason in `error` when the file could not be written.
  bool SaveFile(const QString& path, QString* error = nullptr) const;

 signals:
  // A value changed: the key that did, and then changed() for all.
  void changedKey(kestrova::settings::SettingKey key);
  void changed();
  // Every value was set at once (the file was read).
  void loaded();

 private:
  static SettingKey KeyOf(const SettingField& field);

  StationSettings values_;
  std::vector<ExtraSection> sections_;
};

}  // namespace kestrova::settings
