#include "settings/settings_model.h"

namespace kestrova::settings {

SettingsModel::SettingsModel(QObject* parent) : QObject(parent), values_(DefaultSettings()) {}

SettingKey SettingsModel::KeyOf(const SettingField& field) {
  for (const SettingDef& def : SettingsTable()) {
    if (def.field == field) return def.id;
  }
  return SettingKey{};
}

void SettingsModel::SetValues(const StationSettings& values) {
  values_ = values;
  emit loaded();
  emit changed();
}

void SettingsModel::LoadFile(const QString& path) {
  SetValues(LoadSettingsFile(path, {}, [this](const IniFile& ini) {
    for (const ExtraSection& section : sections_) section.read(ini);
  }));
}

bool SettingsModel::SaveFile(const QString& path, QString* error) const {
  return SaveSettingsFile(path, values_, error, [this](IniFile& ini) {
    bool ok = true;
    for (const ExtraSection& section : sections_) ok = section.write(ini) && ok;
    return ok;
  });
}

}  // namespace kestrova::settings
