#include "station/app/startup_texts.h"

#include "settings/ini_file.h"
#include "settings/settings_table.h"

namespace kestrova::station {

language::Language SettingsFileLanguage(const QString& path) {
  settings::IniFile ini(path);
  ini.Load();
  return language::LanguageOf(ini.ReadString(settings::kSectionGeneral, u"Language", QString()));
}

QString ServiceMeasuringText(language::Language language, const QString& dataFolder) {
  return language::Text(language::TextId::TForm1_ServiceMeasuringMessage, language).arg(dataFolder);
}

}  // namespace kestrova::station
