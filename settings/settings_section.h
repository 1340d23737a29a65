// A section of "Kestrova.ini" that a part of the program keeps beside the
// file's three ([MQTT], [Archive], [Web], [Barometer]): its key, its name
// and how its values are made, read and written. The part declares its one
// SectionType next to its value type; the settings model is reached with it
// (SettingsModel::Section), so the key and the type always go together.
#pragma once

#include <functional>

#include "settings/ini_file.h"
#include "settings/settings_table.h"

namespace kestrova::settings {

template <typename T>
struct SectionType {
  SettingKey key;        // what changedKey() says for any of its values
  const char16_t* name;  // "MQTT"
  std::function<T()> defaults;
  std::function<T(const IniFile&)> read;
  std::function<bool(IniFile&, const T&)> write;
};

}  // namespace kestrova::settings
