// The colour value of the settings file: blue * 65536 + green * 256 + red,
// so 255 is pure red and 16711680 pure blue. Header only, so that the
// settings core needs no Qt Gui; whoever includes this links Qt6::Gui.
#pragma once

#include <QColor>

namespace kestrova::settings {

inline int ColorToValue(const QColor& color) {
  const QColor rgb = color.toRgb();
  return rgb.blue() * 65536 + rgb.green() * 256 + rgb.red();
}

// Only the low 24 bits count; a higher byte is ignored.
inline QColor ColorFromValue(int value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

}  // namespace kestrova::settings
