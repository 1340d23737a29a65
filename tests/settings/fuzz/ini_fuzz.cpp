// Any bytes as the settings file: reading must not fail, the untouched file
// must come out unchanged, loaded values must lie in their ranges, and a
// save must read back as saved.
#include <cstdint>
#include <cstdlib>

#include "settings/cp1252.h"
#include "settings/ini_file.h"
#include "settings/password_scramble.h"
#include "settings/settings_table.h"

using namespace kestrova::settings;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool InRange(const SettingDef& def, int v) {
  switch (def.range) {
    case SettingRange::Clamp: return v >= def.low && v <= def.high;
    case SettingRange::RadioGroup:
    case SettingRange::ComboIndex: return v == -1 || (v >= def.low && v <= def.high);
    default: return true;
  }
}

// Strings may lose blanks and a quote pair at their ends, and passwords
// beyond the exact length may differ: compare the rest.
bool SameAfterSave(const StationSettings& saved, const StationSettings& read) {
  for (const SettingDef& def : SettingsTable()) {
    if (const auto* f = std::get_if<int StationSettings::*>(&def.field)) {
      if (saved.*(*f) != read.*(*f)) return false;
    } else if (const auto* b = std::get_if<bool StationSettings::*>(&def.field)) {
      if (saved.*(*b) != read.*(*b)) return false;
    } else if (const auto* p = std::get_if<FtpPictures StationSettings::*>(&def.field)) {
      if (!(saved.*(*p) == read.*(*p))) return false;
    } else if (def.type == SettingType::Scrambled) {
      const QString& a = saved.*std::get<QString StationSettings::*>(def.field);
      const QString& r = read.*std::get<QString StationSettings::*>(def.field);
      if (a.size() <= kPasswordExactLength && a != r) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
  IniFile ini;
  ini.SetContent(file);
  Check(ini.Content() == file);

  const StationSettings loaded = LoadSettings(ini);
  for (const SettingDef& def : SettingsTable()) {
    if (const auto* f = std::get_if<int StationSettings::*>(&def.field)) Check(InRange(def, loaded.*(*f)));
  }

  SaveSettings(loaded, ini);
  IniFile reread;
  reread.SetContent(ini.Content());
  Check(SameAfterSave(loaded, LoadSettings(reread)));

  // Scrambling is exact within its length for the bytes 0..254.
  QByteArray plain = file.left(kPasswordExactLength);
  for (char& c : plain) {
    if (static_cast<unsigned char>(c) == 255) c = 0;
  }
  Check(UnscramblePasswordBytes(ScramblePasswordBytes(plain)) == plain);
  Check(DecodeScrambledValue(EncodeScrambledValue(plain)) == plain);
  return 0;
}
