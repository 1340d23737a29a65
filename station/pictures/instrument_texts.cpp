#include "station/pictures/instrument_texts.h"

#include "platform/format/number_format.h"

namespace kestrova::station::pictures {

QRgb LiquidColorFor(double temperature) { return temperature > 0 ? kLiquidWarm : kLiquidCold; }

QString PressureText(double hpa, const QLocale& locale) {
  return platform::FormatFixed(hpa, 5, 1, locale.decimalPoint()) + QStringLiteral(" hPa.");
}

QString TemperatureText(double celsius, const QLocale& locale) {
  return platform::FormatFixed(celsius, 3, 1, locale.decimalPoint()) + QStringLiteral(" \u00B0C.");
}

}  // namespace kestrova::station::pictures
