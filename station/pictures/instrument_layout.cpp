#include "station/pictures/instrument_layout.h"

namespace kestrova::station::pictures {

namespace {

constexpr int kCentreLine = 150;

// Place a box of the given size centred on x and on the centre line.
QRect CentredOn(int centreX, int width, int height) {
  return QRect(centreX - width / 2, kCentreLine - height / 2, width, height);
}

}  // namespace

bool IsDutchLanguage(const QString& language) { return language == QLatin1String("Nederlands"); }

QString SizeCaption(int height, int width, const QString& language) {
  const char* lead = IsDutchLanguage(language) ? kSizeCaption.dutch : kSizeCaption.english;
  return QString::fromLatin1(lead) + QString::number(height) + QStringLiteral(" x ") + QString::number(width) +
         QStringLiteral(" px.");
}

InstrumentPlacement PlaceBarometer(int sliderValue, int pageWidth, const QString& language) {
  const int height = sliderValue;
  const int width = height + 1;
  return {CentredOn(pageWidth / 4, width, height), SizeCaption(sliderValue, sliderValue, language)};
}

InstrumentPlacement PlaceThermometer(int sliderValue, int pageWidth, ThermometerStyle style, const QString& language) {
  const int height = sliderValue;
  const int centreX = (pageWidth / 4) * 3;
  if (style == ThermometerStyle::Round) {
    return {CentredOn(centreX, height + 1, height), SizeCaption(sliderValue, sliderValue, language)};
  }
  const int width = height / 3 + 1;
  return {CentredOn(centreX, width, height), SizeCaption(sliderValue, width, language)};
}

}  // namespace kestrova::station::pictures
