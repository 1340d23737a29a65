// The keys of "Kestrova.ini": section, key, type, default and the range its
// control applies, in reading order. They are listed once, in
// settings_keys.inc; this header and the table are made from that list.
// Reading and writing both run from the table, each in its own order.
//
// StationSettings is a plain copy of the values; the windows copy between it
// and their controls. Loading gives the values as the controls hold them after
// filling: each number already moved into its control's range. A missing
// file or key gives the table default, which is not always the control's
// built-in value (averaging 5, not 1; FTP interval index 7, not 3).
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <span>
#include <variant>

#include "settings/ini_file.h"

namespace kestrova::settings {

inline constexpr char16_t kSettingsFileName[] = u"Kestrova.ini";

inline constexpr char16_t kSectionGeneral[] = u"General";
inline constexpr char16_t kSectionFtp[] = u"FTP";
inline constexpr char16_t kSectionWunderground[] = u"Wunderground";

// The four check boxes of the FTP window, stored as bits 0..3 of "UploadPictures".
struct FtpPictures {
  bool pressureGraph = false;     // CheckBox1, bit 0
  bool temperatureGraph = false;  // CheckBox2, bit 1
  bool barometer = false;         // CheckBox3, bit 2
  bool thermometer = false;       // CheckBox4, bit 3

  friend bool operator==(const FtpPictures&, const FtpPictures&) = default;
};

// Bits above bit 3 are ignored.
FtpPictures FtpPicturesFromBits(int bits);
// 0..15.
int FtpPicturesToBits(const FtpPictures& pictures);

// Colours are kept as the file stores them (blue * 65536 + green * 256 +
// red); graph_color.h turns them into QColor and back.

// One field per key, made from settings_keys.inc (which says, for each, the
// control that shows it). Value-initialised it is all zeros and empty texts:
// use DefaultSettings() for the defaults of the table.
struct StationSettings {
#define KESTROVA_SETTING(id, FieldType, field, ...) FieldType field{};
#include "settings/settings_keys.inc"
#undef KESTROVA_SETTING

  friend bool operator==(const StationSettings&, const StationSettings&) = default;
};

// The keys in reading order (the order of the table), then one key for each
// section of the same file that another part of the program keeps (see
// settings_section.h and SettingsModel::Section).
enum class SettingKey {
#define KESTROVA_SETTING(id, ...) id,
#include "settings/settings_keys.inc"
#undef KESTROVA_SETTING
  MqttSection,       // [MQTT]
  ArchiveSection,    // [Archive]
  WebSection,        // [Web]
  BarometerSection,  // [Barometer]
  CwopSection,            // [CWOP]
  WowSection,             // [WOW]
  PwsweatherSection,      // [PWSweather]
  WindySection,           // [Windy]
  OpenWeatherMapSection,  // [OpenWeatherMap]
};

inline constexpr int kSettingCount = 0
#define KESTROVA_SETTING(...) +1
#include "settings/settings_keys.inc"
#undef KESTROVA_SETTING
    ;

enum class SettingType {
  Integer,    // signed decimal
  Boolean,    // "1" / "0"; read as an integer, non-zero is true
  String,     // the text unchanged
  Colour,     // integer, blue * 65536 + green * 256 + red
  Scrambled,  // ScramblePassword of the text
  BitSet,     // integer, one bit per check box (UploadPictures)
};

// What the receiving control does with a number read.
enum class SettingRange {
  Any,         // takes any value
  Clamp,       // spin edit or slider: moved to the nearer bound of low..high
  RadioGroup,  // item index: -1 (nothing) up to high; others to the nearer end
  ComboIndex,  // item index low..high; any other value selects nothing (-1)
  LowBits,     // bits 0..3 kept, the others ignored
};

using SettingField = std::variant<int StationSettings::*, bool StationSettings::*, QString StationSettings::*,
                                  FtpPictures StationSettings::*>;

struct SettingDef {
  SettingKey id;
  const char16_t* section;
  const char16_t* key;
  SettingType type;
  int numberDefault;            // integer, boolean (1/0), colour and bit-set keys
  const char16_t* textDefault;  // string and scrambled keys
  SettingRange range;
  int low;
  int high;
  SettingField field;
};

// All the keys of settings_keys.inc in reading order (kSettingCount).
const std::array<SettingDef, kSettingCount>& SettingsTable();
// The same keys in writing order: "General" in table order but ending with
// "TemperatureImageSize", "TemperatureGraphWidth", "TemperatureGraphStepped",
// "VerticalThermometer"; then "FTP" and "Wunderground" in table order.
const std::array<const SettingDef*, kSettingCount>& WritingOrder();
const SettingDef& Setting(SettingKey id);

// `value` moved into the key's range as its control does.
int ApplyRange(const SettingDef& def, int value);

// Every key at its table default.
StationSettings DefaultSettings();

// Called after each key has been read into `values`, in reading order.
using KeyLoadedFn = std::function<void(const SettingDef& def, const StationSettings& values)>;

// Reads one key into `values` (default when missing or not a number).
void ReadSetting(const IniFile& ini, const SettingDef& def, StationSettings& values);
// Writes one key from `values`.
bool WriteSetting(IniFile& ini, const SettingDef& def, const StationSettings& values);

// Reads every key in reading order; `onKeyLoaded` (if set) runs after each.
StationSettings LoadSettings(const IniFile& ini, const KeyLoadedFn& onKeyLoaded = {});
// Writes every key in writing order into `ini` (in memory; call ini.Save()).
void SaveSettings(const StationSettings& values, IniFile& ini);

// The file steps of start-up and close. LoadSettingsFile reads `path` (a
// missing or unreadable file gives the defaults; nothing is created).
// SaveSettingsFile reads the file as it is now, so that keys and comments
// added by hand survive, writes every key and saves; on failure it returns
// false and puts the reason in `error` (the caller shows
// "Niet mogelijk te schrijven naar %s" with the path). The file on disk is
// then unchanged. Sections that other parts of the program keep in the same
// file are read by `readMore` after the keys, and written by `writeMore`
// after them in the same save (false from it fails the save).
using IniReadFn = std::function<void(const IniFile&)>;
using IniWriteFn = std::function<bool(IniFile&)>;
StationSettings LoadSettingsFile(const QString& path, const KeyLoadedFn& onKeyLoaded = {},
                                 const IniReadFn& readMore = {});
bool SaveSettingsFile(const QString& path, const StationSettings& values, QString* error = nullptr,
                      const IniWriteFn& writeMore = {});

}  // namespace kestrova::settings
