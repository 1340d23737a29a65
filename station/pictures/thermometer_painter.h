// A vertical liquid thermometer drawn from its values: backing plate, glass
// tube and bulb, and a scale beside the tube.
#pragma once

#include <QImage>
#include <QRgb>
#include <QSizeF>
#include <QString>

#include "station/pictures/gauge_geometry.h"
#include "station/pictures/instrument_picture.h"
#include "station/pictures/instrument_texts.h"

class QPainter;

namespace kestrova::station::pictures {

// What the thermometer shows.
struct ThermometerFace {
  LinearScale scale = kThermometerScale;
  double value = 0;
  QRgb liquid = kLiquidWaiting;  // ARGB
  // Values no longer current: dimmed, with `note` (their age) at the top.
  bool stale = false;
  QString note;
};

// Paints the whole thermometer into a surface of `size` at 0, 0.
void PaintThermometer(QPainter& painter, QSizeF size, const ThermometerFace& face);
// The thermometer as a picture of `size` on a fully transparent background.
QImage ThermometerImage(QSize size, const ThermometerFace& face);

}  // namespace kestrova::station::pictures
