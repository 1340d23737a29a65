#include "settings/settings_model.h"

namespace kestrova::settings {

SettingsModel::SettingsModel(QObject* parent) : QObject(parent), values_(DefaultSettings()) {}

void SettingsModel::SetValues(const StationSettings& values) {
  values_ = values;
  emit loaded();
  emit changed();
}

void SettingsModel::LoadFile(const QString& path) {
  IniFile ini(path);
  ini.Load();  // a file we cannot read gives the defaults, like a missing one
  SetValues(LoadSettings(ini));
  for (const ExtraSection& section : sections_) section.read(ini);
}

bool SettingsModel::SaveFile(const QString& path, QString* error) const {
  IniFile ini(path);
  bool ok = ini.Load();
  if (ok) {
    SaveSettings(values_, ini);
    for (const ExtraSection& section : sections_) ok = section.write(ini) && ok;
    ok = ok && ini.Save();
  }
  if (!ok && error) *error = ini.ErrorString();
  return ok;
}

}  // namespace kestrova::settings
