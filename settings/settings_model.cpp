#include "settings/settings_model.h"

namespace kestrova::settings {

SettingsModel::SettingsModel(QObject* parent) : QObject(parent), values_(DefaultSettings()) {}

SettingsModel::~SettingsModel() = default;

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

bool SettingsModel::SectionWritten(SettingKey key) const {
  const auto it = sections_.find(key);
  return it != sections_.end() && (it->second->present || it->second->touched);
}

void SettingsModel::LoadFile(const QString& path) {
  SetValues(LoadSettingsFile(path, {}, [this](const IniFile& ini) {
    read_ = std::make_unique<IniFile>(ini);
    for (auto& [key, section] : sections_) {
      section->present = ini.HasSection(section->Name());
      section->touched = false;
      section->Read(ini);
    }
  }));
  for (const auto& [key, section] : sections_) emit changedKey(key);
}

bool SettingsModel::SaveFile(const QString& path, QString* error) const {
  return SaveSettingsFile(path, values_, error, [this](IniFile& ini) {
    bool ok = true;
    for (const auto& [key, section] : sections_) {
      if (section->present || section->touched) ok = section->Write(ini) && ok;
    }
    return ok;
  });
}

}  // namespace kestrova::settings
