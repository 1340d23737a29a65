// Puts the texts of one language into a window's controls, found by their
// object names (the component names of the text table).
#pragma once

#include <QStringView>

#include "language/language.h"

class QWidget;

namespace kestrova::language {

void ApplyWindowTexts(QWidget* window, QStringView windowName, Language language);
void ApplyBuiltInWindowTexts(QWidget* window, QStringView windowName);

}  // namespace kestrova::language
