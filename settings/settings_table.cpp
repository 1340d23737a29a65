#include "settings/settings_table.h"

#include <QStringView>
#include <algorithm>

#include "settings/cp1252.h"
#include "settings/password_scramble.h"

namespace kestrova::settings {
namespace {

using S = StationSettings;
using K = SettingKey;
using T = SettingType;
using R = SettingRange;

// Reading order: the order of settings_keys.inc.
const std::array<SettingDef, kSettingCount> kTable = {{
#define KESTROVA_SETTING(id, FieldType, field, section, key, type, numberDefault, textDefault, range, low, high) \
  {K::id, kSection##section, key, T::type, numberDefault, textDefault, R::range, low, high, &S::field},
#include "settings/settings_keys.inc"
#undef KESTROVA_SETTING
}};

std::array<const SettingDef*, kSettingCount> MakeWritingOrder() {
  std::array<const SettingDef*, kSettingCount> order{};
  for (int i = 0; i < kSettingCount; ++i) order[i] = &kTable[i];
  // The last four of "General" go out as TemperatureImageSize,
  // TemperatureGraphWidth, TemperatureGraphStepped, VerticalThermometer.
  const auto at = [&](SettingKey id) { return &kTable[static_cast<int>(id)]; };
  const int stepped = static_cast<int>(K::TemperatureGraphStepped);
  order[stepped] = at(K::TemperatureImageSize);
  order[stepped + 1] = at(K::TemperatureGraphWidth);
  order[stepped + 2] = at(K::TemperatureGraphStepped);
  order[stepped + 3] = at(K::VerticalThermometer);
  return order;
}

template <typename V>
V& FieldOf(StationSettings& values, const SettingDef& def) {
  return values.*std::get<V StationSettings::*>(def.field);
}

constexpr int kColourBits = 0xFFFFFF;

template <typename V>
const V& FieldOf(const StationSettings& values, const SettingDef& def) {
  return values.*std::get<V StationSettings::*>(def.field);
}

}  // namespace

FtpPictures FtpPicturesFromBits(int bits) {
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
}

int FtpPicturesToBits(const FtpPictures& p) {
  return (p.pressureGraph ? 1 : 0) + (p.temperatureGraph ? 2 : 0) + (p.barometer ? 4 : 0) + (p.thermometer ? 8 : 0);
}

const std::array<SettingDef, kSettingCount>& SettingsTable() { return kTable; }

const std::array<const SettingDef*, kSettingCount>& WritingOrder() {
  static const std::array<const SettingDef*, kSettingCount> order = MakeWritingOrder();
  return order;
}

const SettingDef& Setting(SettingKey id) { return kTable[static_cast<int>(id)]; }

int ApplyRange(const SettingDef& def, int value) {
  switch (def.range) {
    case R::Any: return value;
    case R::Clamp:
    case R::RadioGroup: return std::clamp(value, def.low, def.high);
    case R::ComboIndex: return (value >= def.low && value <= def.high) ? value : -1;
    case R::LowBits: return value & 0xF;
  }
  return value;
}

void ReadSetting(const IniFile& ini, const SettingDef& def, StationSettings& values) {
  switch (def.type) {
    case T::Integer:
    case T::Colour:
      FieldOf<int>(values, def) = ApplyRange(def, ini.ReadInteger(def.section, def.key, def.numberDefault));
      break;
    case T::Boolean: FieldOf<bool>(values, def) = ini.ReadBool(def.section, def.key, def.numberDefault != 0); break;
    case T::BitSet:
      FieldOf<FtpPictures>(values, def) =
          FtpPicturesFromBits(ApplyRange(def, ini.ReadInteger(def.section, def.key, def.numberDefault)));
      break;
    case T::String:
      FieldOf<QString>(values, def) = ini.ReadString(def.section, def.key, QString::fromUtf16(def.textDefault));
      break;
    case T::Scrambled: {
      const std::optional<QString> raw = ini.RawValue(def.section, def.key);
      const QByteArray stored = raw ? DecodeScrambledValue(*raw) : ToCp1252(QString::fromUtf16(def.textDefault));
      FieldOf<QString>(values, def) = FromCp1252(UnscramblePasswordBytes(stored));
      break;
    }
  }
}

bool WriteSetting(IniFile& ini, const SettingDef& def, const StationSettings& values) {
  switch (def.type) {
    case T::Integer: return ini.WriteInteger(def.section, def.key, FieldOf<int>(values, def));
    case T::Colour: {
      // Only the low 24 bits are the colour, and the colour windows keep no
      // more. A value with higher bits (written by hand or by another program)
      // that still holds the same colour goes back as it was read: the colour
      // was not changed, so neither is the value. Written as decimal, as
      // every number is.
      int colour = FieldOf<int>(values, def);
      if (const std::optional<QString> stored = ini.Value(def.section, def.key)) {
        const std::optional<int> old = ParseIniInteger(*stored);
        if (old && (*old & kColourBits) == (colour & kColourBits)) colour = *old;
      }
      return ini.WriteInteger(def.section, def.key, colour);
    }
    case T::Boolean: return ini.WriteBool(def.section, def.key, FieldOf<bool>(values, def));
    case T::BitSet: return ini.WriteInteger(def.section, def.key, FtpPicturesToBits(FieldOf<FtpPictures>(values, def)));
    case T::String: return ini.WriteString(def.section, def.key, FieldOf<QString>(values, def));
    case T::Scrambled: {
      const QByteArray scrambled = ScramblePasswordBytes(ToCp1252(FieldOf<QString>(values, def)));
      return ini.WriteString(def.section, def.key, EncodeScrambledValue(scrambled));
    }
  }
  return false;
}

StationSettings DefaultSettings() {
  StationSettings values;
  const IniFile empty;
  for (const SettingDef& def : kTable) ReadSetting(empty, def, values);
  return values;
}

StationSettings LoadSettings(const IniFile& ini, const KeyLoadedFn& onKeyLoaded) {
  StationSettings values;
  for (const SettingDef& def : kTable) {
    ReadSetting(ini, def, values);
    if (onKeyLoaded) onKeyLoaded(def, values);
  }
  return values;
}

void SaveSettings(const StationSettings& values, IniFile& ini) {
  for (const SettingDef* def : WritingOrder()) WriteSetting(ini, *def, values);
}

StationSettings LoadSettingsFile(const QString& path, const KeyLoadedFn& onKeyLoaded, const IniReadFn& readMore) {
  IniFile ini(path);
  ini.Load();  // a file we cannot read gives the defaults, like a missing one
  StationSettings values = LoadSettings(ini, onKeyLoaded);
  if (readMore) readMore(ini);
  return values;
}

bool SaveSettingsFile(const QString& path, const StationSettings& values, QString* error, const IniWriteFn& writeMore) {
  IniFile ini(path);
  bool ok = ini.Load();
  if (ok) {
    SaveSettings(values, ini);
    if (writeMore) ok = writeMore(ini);
    ok = ok && ini.Save();
  }
  if (!ok && error) *error = ini.ErrorString();
  return ok;
}

}  // namespace kestrova::settings
