// Geometry of the painted instruments, computed before anything is painted.
//
// The widgets only paint what these functions return, so every position, angle
// and label can be checked with plain numbers.
//
// Scale angles are given as the dial designs give them: degrees counted
// clockwise from the 9 o'clock direction. 0 is left, 90 top, 180 right,
// 270 bottom; 315 is lower left and 225 lower right. A scale runs clockwise
// from the angle of its minimum to the angle of its maximum.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

namespace kestrova::station::pictures {

// Scale of a round dial.
struct AngularScale {
  double minimum;
  double maximum;
  double minimumAngle;  // degrees, clockwise from 9 o'clock
  double maximumAngle;
  int majorTicks;         // labelled ticks, both ends included
  int minorTicksBetween;  // unlabelled ticks between two majors
};

// Scale of a liquid column, minimum at the bottom.
struct LinearScale {
  double minimum;
  double maximum;
  int majorTicks;
  int minorTicksBetween;
};

// The barometer `Pressure`: 900 to 1100 hPa, a label every 25 hPa.
inline constexpr AngularScale kPressureScale{900.0, 1100.0, 315.0, 225.0, 9, 4};
// The round thermometer `Temperature`: -20 to 50 degrees, a label every 5.
inline constexpr AngularScale kTemperatureScale{-20.0, 50.0, 315.0, 225.0, 15, 4};
// The vertical thermometer `Temperature1`: -20 to 50 degrees, a label every 10.
inline constexpr LinearScale kThermometerScale{-20.0, 50.0, 8, 4};

// Degrees the scale covers, clockwise from minimum to maximum (0 < sweep <= 360).
double ScaleSweep(const AngularScale& scale);

// Angle of the hand for a value, in scale degrees (may exceed 360; only its
// direction counts). Values outside the range rest on the stop at that end.
double HandAngle(const AngularScale& scale, double value);

// The point at radius r from centre in the direction of a scale angle
// (screen coordinates, y downwards).
QPointF DialPoint(QPointF centre, double radius, double angle);

// The values of all ticks in ascending order, majors and minors together.
struct TickValue {
  double value;
  bool major;
};
std::vector<TickValue> TickValues(double minimum, double maximum, int majorTicks, int minorTicksBetween);

// The text of a major tick label: the value as a whole number when it is one.
QString TickLabel(double value);

struct DialTick {
  double value;
  double angle;
  bool major;
  QPointF outer;        // end on the rim side
  QPointF inner;        // end towards the centre
  QString label;        // empty for minor ticks
  QPointF labelCentre;  // centre of the label text (majors only)
};

struct AngularGaugeGeometry {
  QRectF bounds;  // the whole instrument
  QPointF centre;
  double radius = 0;      // outer edge of the bezel
  double faceRadius = 0;  // the printed dial inside the bezel
  double tickOuterRadius = 0;
  double majorTickWidth = 0;
  double minorTickWidth = 0;
  double labelFontPixels = 0;
  std::vector<DialTick> ticks;
  double handAngle = 0;
  double handLength = 0;  // centre to tip
  double handTail = 0;    // centre to the end of the counterweight
  double handWidth = 0;   // at the hub
  double capRadius = 0;
  QRectF unitRect;  // small unit marking above the hub
  double unitFontPixels = 0;
  QRectF captionRect;  // the caption line, centred on 0.7 of the height
  double captionFontPixels = 0;
};

// Where everything of a round dial of the given size goes for a value.
AngularGaugeGeometry LayoutAngularGauge(const AngularScale& scale, QSizeF size, double value);

struct ColumnTick {
  double value;
  bool major;
  double y;
  double x1;  // start, next to the tube
  double x2;
  QString label;     // empty for minor ticks
  QRectF labelRect;  // majors only
};

struct ThermometerGeometry {
  QRectF bounds;
  QRectF body;  // the backing plate
  double bodyCornerRadius = 0;
  QRectF tube;  // the glass capillary, rounded at the top
  QPointF bulbCentre;
  double bulbRadius = 0;
  double scaleTopY = 0;     // the maximum mark
  double scaleBottomY = 0;  // the minimum mark
  double liquidTopY = 0;    // top of the liquid column
  double liquidWidth = 0;
  double labelFontPixels = 0;
  QRectF unitRect;
  std::vector<ColumnTick> ticks;
};

// Height of the liquid above the minimum mark for a value, for a column whose
// scale runs from scaleBottomY (minimum) up to scaleTopY (maximum). Values
// outside the range are held a little beyond the end marks, where the tube ends.
double LiquidHeight(const LinearScale& scale, double scaleBottomY, double scaleTopY, double value);

// Where everything of a vertical thermometer of the given size goes for a value.
ThermometerGeometry LayoutThermometer(const LinearScale& scale, QSizeF size, double value);

}  // namespace kestrova::station::pictures
