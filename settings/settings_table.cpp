#include "settings_table.h"

#include "cp1252.h"
#include "password_scramble.h"

#include <QStringView>

#include <algorithm>

namespace kestrova::settings {
namespace {

using S = StationSettings;
using K = SettingKey;
using T = SettingType;
using R = SettingRange;

constexpr const char16_t* G = kSectionGeneral;
constexpr const char16_t* F = kSectionFtp;
constexpr const char16_t* W = kSectionWunderground;

// Reading order. Columns: key, section, name, type, number default, text
// default, range, low, high, control, handler run after filling, field.
const std::array<SettingDef, kSettingCount> kTable = {{
    {K::Averaging, G, u"Averaging", T::Integer, 5, nullptr, R::Clamp, 1, 10,
     "SpinEdit1 of TForm4", nullptr, &S::averaging},
    {K::Language, G, u"Language", T::String, 0, u"English", R::Any, 0, 0,
     "CurrentLanguage", nullptr, &S::language},
    {K::ListSaveDir, G, u"ListSaveDir", T::String, 0, u"", R::Any, 0, 0,
     "ListSaveDir", nullptr, &S::listSaveDir},
    {K::MeasurementInterval, G, u"MeasurementInterval", T::Integer, 1, nullptr, R::RadioGroup, -1, 9,
     "RadioGroup1 of TForm4", nullptr, &S::measurementInterval},
    {K::PngSaveDir, G, u"PngSaveDir", T::String, 0, u"", R::Any, 0, 0,
     "PngSaveDir", nullptr, &S::pngSaveDir},
    {K::PressureDateString, G, u"PressureDateString", T::String, 0, u"Date:", R::Any, 0, 0,
     "Edit3 of TForm4", "Edit3Change", &S::pressureDateText},
    {K::PressureGraphAutoScale, G, u"PressureGraphAutoScale", T::Boolean, 0, nullptr, R::Any, 0, 0,
     "CheckBox6 of TForm4", nullptr, &S::pressureAutoScale},
    {K::PressureGraphColor, G, u"PressureGraphColor", T::Colour, 255, nullptr, R::Any, 0, 0,
     "PressureGraphColor", nullptr, &S::pressureGraphColor},
    {K::PressureGraphDotted, G, u"PressureGraphDotted", T::Boolean, 0, nullptr, R::Any, 0, 0,
     "CheckBox4 of TForm4", "CheckBox4Click", &S::pressureGraphDotted},
    {K::PressureGraphHeader, G, u"PressureGraphHeader", T::String, 0, u"Barometric Pressure (hPa.)", R::Any, 0, 0,
     "Edit1 of TForm4", "Edit1Change", &S::pressureGraphHeader},
    {K::PressureGraphMaxValue, G, u"PressureGraphMaxValue", T::Integer, 1100, nullptr, R::Any, 0, 0,
     "IntEdit2 of TForm4", nullptr, &S::pressureScaleMax},
    {K::PressureGraphMinValue, G, u"PressureGraphMinValue", T::Integer, 700, nullptr, R::Any, 0, 0,
     "IntEdit1 of TForm4", nullptr, &S::pressureScaleMin},
    {K::PressureGraphStepped, G, u"PressureGraphStepped", T::Boolean, 0, nullptr, R::Any, 0, 0,
     "CheckBox2 of TForm4", "CheckBox2Click", &S::pressureGraphStepped},
    {K::PressureGraphWidth, G, u"PressureGraphWidth", T::Integer, 1, nullptr, R::Clamp, 1, 5,
     "SpinEdit2 of TForm4", "SpinEdit2Change", &S::pressureGraphWidth},
    {K::PressureImageSize, G, u"PressureImageSize", T::Integer, 275, nullptr, R::Clamp, 75, 290,
     "Slider1 of TForm1", nullptr, &S::pressureImageSize},
    {K::SaveFormat, G, u"SaveFormat", T::Integer, 0, nullptr, R::RadioGroup, -1, 2,
     "RadioGroup2 of TForm4", nullptr, &S::saveFormat},
    {K::Smoothing, G, u"Smoothing", T::Boolean, 1, nullptr, R::Any, 0, 0,
     "CheckBox1 of TForm4", nullptr, &S::smoothing},
    {K::TemperatureDateString, G, u"TemperatureDateString", T::String, 0, u"Date:", R::Any, 0, 0,
     "Edit4 of TForm4", "Edit4Change", &S::temperatureDateText},
    {K::TemperatureGraphAutoScale, G, u"TemperatureGraphAutoScale", T::Boolean, 0, nullptr, R::Any, 0, 0,
     "CheckBox7 of TForm4", nullptr, &S::temperatureAutoScale},
    {K::TemperatureGraphColor, G, u"TemperatureGraphColor", T::Colour, 255, nullptr, R::Any, 0, 0,
     "TemperatureGraphColor", nullptr, &S::temperatureGraphColor},
    {K::TemperatureGraphDotted, G, u"TemperatureGraphDotted", T::Boolean, 0, nullptr, R::Any, 0, 0,
     "CheckBox5 of TForm4", "CheckBox5Click", &S::temperatureGraphDotted},
    {K::TemperatureGraphHeader, G, u"TemperatureGraphHeader", T::String, 0, u"Sensor Temperature (\u00B0C.)",
     R::Any, 0, 0, "Edit2 of TForm4", "Edit2Change", &S::temperatureGraphHeader},
    {K::TemperatureGraphMaxValue, G, u"TemperatureGraphMaxValue", T::Integer, 80, nullptr, R::Any, 0, 0,
     "IntEdit4 of TForm4", nullptr, &S::temperatureScaleMax},
    {K::TemperatureGraphMinValue, G, u"TemperatureGraphMinValue", T::Integer, -40, nullptr, R::Any, 0, 0,
     "IntEdit3 of TForm4", nullptr, &S::temperatureScaleMin},
    {K::TemperatureGraphStepped, G, u"TemperatureGraphStepped", T::Boolean, 0, nullptr, R::Any, 0, 0,
     "CheckBox3 of TForm4", "CheckBox3Click", &S::temperatureGraphStepped},
    {K::TemperatureGraphWidth, G, u"TemperatureGraphWidth", T::Integer, 1, nullptr, R::Clamp, 1, 5,
     "SpinEdit3 of TForm4", "SpinEdit3Change", &S::temperatureGraphWidth},
    {K::TemperatureImageSize, G, u"TemperatureImageSize", T::Integer, 275, nullptr, R::Clamp, 75, 290,
     "Slider2 of TForm1", nullptr, &S::temperatureImageSize},
    {K::VerticalThermometer, G, u"VerticalThermometer", T::Boolean, 0, nullptr, R::Any, 0, 0,
     "RadioButton2 of TForm1 (RadioButton1 the opposite)", nullptr, &S::verticalThermometer},

    {K::FtpBarometerName, F, u"BarometerName", T::String, 0, u"Barometer.png", R::Any, 0, 0,
     "Edit4 of TForm2", nullptr, &S::ftpBarometerName},
    {K::FtpHost, F, u"Host", T::String, 0, u"", R::Any, 0, 0,
     "EdtFtpHost of TForm2", nullptr, &S::ftpHost},
    {K::FtpPassword, F, u"Password", T::Scrambled, 0, u"", R::Any, 0, 0,
     "edtFtpPassword of TForm2", nullptr, &S::ftpPassword},
    {K::FtpPressureGraphName, F, u"PressureGraphName", T::String, 0, u"Pressure.png", R::Any, 0, 0,
     "Edit2 of TForm2", nullptr, &S::ftpPressureGraphName},
    {K::FtpServerDir, F, u"ServerDir", T::String, 0, u"", R::Any, 0, 0,
     "Edit1 of TForm2", nullptr, &S::ftpServerDir},
    {K::FtpTemperatureGraphName, F, u"TemperatureGraphName", T::String, 0, u"Temperature.png", R::Any, 0, 0,
     "Edit3 of TForm2", nullptr, &S::ftpTemperatureGraphName},
    {K::FtpThermometerName, F, u"ThermometerName", T::String, 0, u"Thermometer.png", R::Any, 0, 0,
     "Edit5 of TForm2", nullptr, &S::ftpThermometerName},
    {K::FtpUploadInterval, F, u"UploadInterval", T::Integer, 7, nullptr, R::RadioGroup, -1, 13,
     "RadioGroup1 of TForm2", nullptr, &S::ftpUploadInterval},
    {K::FtpUploadPictures, F, u"UploadPictures", T::BitSet, 0, nullptr, R::LowBits, 0, 15,
     "CheckBox1..CheckBox4 of TForm2", nullptr, &S::ftpUploadPictures},
    {K::FtpUser, F, u"User", T::String, 0, u"", R::Any, 0, 0,
     "edtFtpUser of TForm2", nullptr, &S::ftpUser},

    {K::WuPassword, W, u"Password", T::Scrambled, 0, u"", R::Any, 0, 0,
     "Edit2 of TfWunder", nullptr, &S::wuPassword},
    {K::WuStationId, W, u"StationID", T::String, 0, u"", R::Any, 0, 0,
     "Edit1 of TfWunder", nullptr, &S::wuStationId},
    {K::WuUploadInterval, W, u"UploadInterval", T::Integer, 0, nullptr, R::ComboIndex, 0, 9,
     "ComboBox1 of TfWunder", nullptr, &S::wuUploadInterval},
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
  return (p.pressureGraph ? 1 : 0) + (p.temperatureGraph ? 2 : 0) + (p.barometer ? 4 : 0) +
         (p.thermometer ? 8 : 0);
}

const std::array<SettingDef, kSettingCount>& SettingsTable() { return kTable; }

const std::array<const SettingDef*, kSettingCount>& WritingOrder() {
  static const std::array<const SettingDef*, kSettingCount> order = MakeWritingOrder();
  return order;
}

const SettingDef& Setting(SettingKey id) { return kTable[static_cast<int>(id)]; }

int ApplyRange(const SettingDef& def, int value) {
  switch (def.range) {
    case R::Any:
      return value;
    case R::Clamp:
    case R::RadioGroup:
      return std::clamp(value, def.low, def.high);
    case R::ComboIndex:
      return (value >= def.low && value <= def.high) ? value : -1;
    case R::LowBits:
      return value & 0xF;
  }
  return value;
}

void ReadSetting(const IniFile& ini, const SettingDef& def, StationSettings& values) {
  switch (def.type) {
    case T::Integer:
    case T::Colour:
      FieldOf<int>(values, def) = ApplyRange(def, ini.ReadInteger(def.section, def.key, def.numberDefault));
      break;
    case T::Boolean:
      FieldOf<bool>(values, def) = ini.ReadBool(def.section, def.key, def.numberDefault != 0);
      break;
    case T::BitSet:
      FieldOf<FtpPictures>(values, def) =
          FtpPicturesFromBits(ApplyRange(def, ini.ReadInteger(def.section, def.key, def.numberDefault)));
      break;
    case T::String:
      FieldOf<QString>(values, def) = ini.ReadString(def.section, def.key, QString::fromUtf16(def.textDefault));
      break;
    case T::Scrambled: {
      const std::optional<QString> raw = ini.RawValue(def.section, def.key);
      const QByteArray stored =
          raw ? DecodeScrambledValue(*raw) : ToCp1252(QString::fromUtf16(def.textDefault));
      FieldOf<QString>(values, def) = FromCp1252(UnscramblePasswordBytes(stored));
      break;
    }
  }
}

bool WriteSetting(IniFile& ini, const SettingDef& def, const StationSettings& values) {
  switch (def.type) {
    case T::Integer:
      return ini.WriteInteger(def.section, def.key, FieldOf<int>(values, def));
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
    case T::Boolean:
      return ini.WriteBool(def.section, def.key, FieldOf<bool>(values, def));
    case T::BitSet:
      return ini.WriteInteger(def.section, def.key, FtpPicturesToBits(FieldOf<FtpPictures>(values, def)));
    case T::String:
      return ini.WriteString(def.section, def.key, FieldOf<QString>(values, def));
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

StationSettings LoadSettingsFile(const QString& path, const KeyLoadedFn& onKeyLoaded) {
  IniFile ini(path);
  ini.Load();  // a file we cannot read gives the defaults, like a missing one
  return LoadSettings(ini, onKeyLoaded);
}

bool SaveSettingsFile(const QString& path, const StationSettings& values, QString* error) {
  IniFile ini(path);
  bool ok = ini.Load();
  if (ok) {
    SaveSettings(values, ini);
    ok = ini.Save();
  }
  if (!ok && error) *error = ini.ErrorString();
  return ok;
}

}  // namespace kestrova::settings
