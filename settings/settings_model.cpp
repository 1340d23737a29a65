#include "settings_model.h"

namespace kestrova::settings {

SettingsModel::SettingsModel(QObject* parent) : QObject(parent), values_(DefaultSettings()) {}

void SettingsModel::SetValues(const StationSettings& values) {
  values_ = values;
  emit loaded();
  emit changed();
}

void SettingsModel::LoadFile(const QString& path) { SetValues(LoadSettingsFile(path)); }

bool SettingsModel::SaveFile(const QString& path, QString* error) const {
  return SaveSettingsFile(path, values_, error);
}

}  // namespace kestrova::settings
