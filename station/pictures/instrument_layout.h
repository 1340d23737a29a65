// Placing the instruments on the Instruments page when a size slider moves.
//
// The barometer is centred on the first quarter of the page's width, the
// thermometer on the third quarter, both on the line 150 pixels from the top.
// All divisions are integer divisions.
#pragma once

#include <QRect>
#include <QString>

namespace kestrova::station::pictures {

enum class ThermometerStyle { Round, Vertical };

// The size caption shown beside a slider while it is dragged, in both
// languages; the rest of the caption is numbers.
struct SizeCaptionTexts {
  const char* english;
  const char* dutch;
};
inline constexpr SizeCaptionTexts kSizeCaption{"Size: ", "Maat: "};

// The interface language is Dutch exactly when it is "Nederlands".
bool IsDutchLanguage(const QString& language);

// "Size: 275 x 92 px." (first the height, then the width).
QString SizeCaption(int height, int width, const QString& language);

struct InstrumentPlacement {
  QRect geometry;       // left, top, width, height on the page
  QString sizeCaption;  // text of the slider's size panel
};

// `Slider1Change`: the barometer for slider value v on a page w pixels wide.
InstrumentPlacement PlaceBarometer(int sliderValue, int pageWidth, const QString& language);

// `Slider2Change`: the visible thermometer for slider value v.
InstrumentPlacement PlaceThermometer(int sliderValue, int pageWidth, ThermometerStyle style, const QString& language);

}  // namespace kestrova::station::pictures
