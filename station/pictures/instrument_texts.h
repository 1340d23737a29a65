// Texts and colours the instruments show for a measurement.
#pragma once

#include <QChar>
#include <QLocale>
#include <QRgb>
#include <QString>

namespace kestrova::station::pictures {

// The design caption of both dials until the first measurement arrives.
inline constexpr char kWaitCaption[] = "Wait...";

// Liquid colours of the vertical thermometer (ARGB).
inline constexpr QRgb kLiquidWaiting = 0xFFC0C0C0;  // before the first value
inline constexpr QRgb kLiquidWarm = 0xFFFF0000;     // above 0 degrees
inline constexpr QRgb kLiquidCold = 0xFF0000FF;     // 0 degrees and below

// Red when the temperature is above 0, blue otherwise (0.0 itself is blue).
QRgb LiquidColorFor(double temperature);

// The captions and value labels, rounded as every number the station shows.
// "1013.3 hPa.": one decimal, at most five significant digits.
QString PressureText(double hpa, const QLocale& locale = QLocale::system());
// "21.5 °C.": one decimal, at most three significant digits.
QString TemperatureText(double celsius, const QLocale& locale = QLocale::system());

}  // namespace kestrova::station::pictures
