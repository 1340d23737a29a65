// Texts the program shows before the station is up, in the language of the
// user's settings file (the station's language is known only once the file
// is read; these are shown by a start that never reads it into a station).
#pragma once

#include <QString>

#include "language/language.h"

namespace kestrova::station {

// The language the settings file at `path` names ("Language" in [General]);
// English for a file that is missing or names none.
language::Language SettingsFileLanguage(const QString& path);

// A start with windows while the station measures as a service: what to do.
// `dataFolder` is where the service writes the day's files.
QString ServiceMeasuringText(language::Language language, const QString& dataFolder);

}  // namespace kestrova::station
