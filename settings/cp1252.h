// Windows-1252, the single-byte code page of the settings file, converted to
// and from QString without relying on the ICU codecs of the Qt build.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace kestrova::settings {

// Every byte maps to one character, so bytes -> text -> bytes gives back the
// same bytes for all 256 values. The five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of
// the same number, as the Windows conversion does.
QString FromCp1252(QByteArrayView bytes);

// One byte per character; a character that the code page cannot hold becomes
// "?" (one "?" for a surrogate pair).
QByteArray ToCp1252(QStringView text);

// True when ToCp1252 keeps every character of `text`.
bool FitsCp1252(QStringView text);

}  // namespace kestrova::settings
