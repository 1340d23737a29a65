// A round dial drawn from its values: bezel, printed scale, hand and a
// caption line. The barometer and the round thermometer, on the page and in
// the upload pictures.
#pragma once

#include <QFont>
#include <QImage>
#include <QSizeF>
#include <QString>

#include "barometry/units.h"
#include "station/pictures/gauge_geometry.h"
#include "station/pictures/instrument_picture.h"
#include "station/pictures/instrument_texts.h"

class QPainter;

namespace kestrova::station::pictures {

// What a dial shows.
struct GaugeFace {
  AngularScale scale;
  double value = 0;  // where the hand points; values outside the scale rest on its stops
  QString caption = QString::fromLatin1(kWaitCaption);  // the line below the hub
  QString unit;                                         // a small marking above the hub, such as "hPa"
  // Values no longer current: the dial is dimmed and `note` (their age) is
  // printed under the caption.
  bool stale = false;
  QString note;
};

// The barometer: 900..1100 hPa, "hPa", the hand at 1000 until the first value.
GaugeFace PressureGaugeFace();
// The barometer's scale in another unit: about the same stretch of pressure,
// labelled in round numbers of the unit.
AngularScale PressureScaleIn(barometry::PressureUnit unit);
// The round thermometer: -20..50 degrees, "°C", the hand at 0.
GaugeFace TemperatureGaugeFace();

// Paints the whole dial into a surface of `size` at 0, 0. Nothing outside
// the dial is touched, so whatever is below shows through.
void PaintGauge(QPainter& painter, QSizeF size, const GaugeFace& face);
// The dial as a picture of `size` on a fully transparent background.
QImage GaugeImage(QSize size, const GaugeFace& face);

// Fonts used for printing on the instruments.
QFont CaptionFont(double pixelSize);
QFont ScaleFont(double pixelSize);

}  // namespace kestrova::station::pictures
