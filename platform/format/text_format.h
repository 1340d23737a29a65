// Small text rules shared by the windows.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

namespace kestrova::platform {

// Blanks and control characters (up to U+0020) off both ends.
QString TrimBlanksAndControls(const QString& text);

// A graph's date line: the date text trimmed, one blank, the date in the
// locale's short form ("Date: 06/03/2013").
QString DateLineText(const QString& dateText, QDate date, const QLocale& locale = QLocale::system());

}  // namespace kestrova::platform
