#include "station/pictures/gauge_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrova::station::pictures {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// Width of a digit and height of a capital in a bold sans serif, as parts of
// the font size; used to keep label boxes where they belong.
constexpr double kDigitWidth = 0.58;
constexpr double kCapHeight = 0.72;

// How far the liquid may run past an end mark, as a part of the scale length.
constexpr double kColumnOvershoot = 0.05;

}  // namespace

double ScaleSweep(const AngularScale& scale) {
  double sweep = std::fmod(scale.maximumAngle - scale.minimumAngle, 360.0);
  if (sweep <= 0) sweep += 360.0;
  return sweep;
}

double HandAngle(const AngularScale& scale, double value) {
  const double span = scale.maximum - scale.minimum;
  double fraction = span != 0 ? (value - scale.minimum) / span : 0.0;
  if (std::isnan(fraction)) fraction = 0.0;
  fraction = std::clamp(fraction, 0.0, 1.0);
  return scale.minimumAngle + fraction * ScaleSweep(scale);
}

QPointF DialPoint(QPointF centre, double radius, double angle) {
  const double a = angle * kDegree;
  return {centre.x() - radius * std::cos(a), centre.y() - radius * std::sin(a)};
}

std::vector<TickValue> TickValues(double minimum, double maximum, int majorTicks, int minorTicksBetween) {
  std::vector<TickValue> ticks;
  if (majorTicks < 1) return ticks;
  if (majorTicks == 1) {
    ticks.push_back({minimum, true});
    return ticks;
  }
  const int minors = std::max(0, minorTicksBetween);
  const int steps = (majorTicks - 1) * (minors + 1);
  ticks.reserve(static_cast<size_t>(steps) + 1);
  for (int i = 0; i <= steps; ++i) {
    // Computed from the step number, not summed, so the labels come out exact.
    const double value = minimum + (maximum - minimum) * i / steps;
    ticks.push_back({value, i % (minors + 1) == 0});
  }
  return ticks;
}

QString TickLabel(double value) {
  const double whole = std::round(value);
  if (std::fabs(value - whole) < 1e-9) return QString::number(static_cast<long long>(whole));
  return QString::number(value, 'g', 6);
}

AngularGaugeGeometry LayoutAngularGauge(const AngularScale& scale, QSizeF size, double value) {
  AngularGaugeGeometry g;
  g.bounds = QRectF(QPointF(0, 0), size);
  const double w = size.width();
  const double h = size.height();
  const double d = std::max(0.0, std::min(w, h));
  g.centre = QPointF(w / 2.0, h / 2.0);
  g.radius = std::max(0.0, d / 2.0 - 0.5);
  const double r = g.radius;
  g.faceRadius = r * 0.96;
  g.tickOuterRadius = r * 0.915;
  const double majorLength = r * 0.09;
  const double minorLength = r * 0.045;
  g.majorTickWidth = std::max(1.0, r * 0.018);
  g.minorTickWidth = std::max(0.6, r * 0.009);

  // The labels stand inside the ring of ticks. Each label's box is kept
  // inside one circle, so long and short labels keep the same distance
  // from their ticks wherever they are on the dial. The size is limited so
  // that neighbours along the arc never touch; it also keeps the labels at
  // the two ends clear of the caption line.
  const double labelLimit = g.tickOuterRadius - majorLength - r * 0.025;
  const double sweep = ScaleSweep(scale);
  const double gapDegrees = scale.majorTicks > 1 ? sweep / (scale.majorTicks - 1) : sweep;
  const double arcGap = labelLimit * 0.85 * gapDegrees * kDegree;
  int longest = 1;
  for (const TickValue& t : TickValues(scale.minimum, scale.maximum, scale.majorTicks, 0))
    longest = std::max(longest, static_cast<int>(TickLabel(t.value).size()));
  const double fitByGap = arcGap * 0.85 / (kDigitWidth * longest);
  g.labelFontPixels = std::min(r * 0.08, fitByGap);

  for (const TickValue& t : TickValues(scale.minimum, scale.maximum, scale.majorTicks, scale.minorTicksBetween)) {
    DialTick tick;
    tick.value = t.value;
    tick.major = t.major;
    tick.angle = HandAngle(scale, t.value);
    tick.outer = DialPoint(g.centre, g.tickOuterRadius, tick.angle);
    tick.inner = DialPoint(g.centre, g.tickOuterRadius - (t.major ? majorLength : minorLength), tick.angle);
    if (t.major) {
      tick.label = TickLabel(t.value);
      const double halfWidth = kDigitWidth * g.labelFontPixels * tick.label.size() / 2.0;
      const double halfHeight = kCapHeight * g.labelFontPixels / 2.0;
      const double a = tick.angle * kDegree;
      const double inset = std::fabs(std::cos(a)) * halfWidth + std::fabs(std::sin(a)) * halfHeight;
      tick.labelCentre = DialPoint(g.centre, labelLimit - inset, tick.angle);
    }
    g.ticks.push_back(tick);
  }

  g.handAngle = HandAngle(scale, value);
  g.handLength = g.tickOuterRadius - minorLength * 1.1;
  g.handTail = r * 0.22;
  g.handWidth = std::max(1.5, r * 0.055);
  g.capRadius = std::max(2.0, r * 0.075);

  g.unitFontPixels = r * 0.1;
  g.unitRect = QRectF(g.centre.x() - r * 0.4, g.centre.y() - r * 0.42, r * 0.8, r * 0.16);

  // The caption: a font of 0.09 of the instrument's size, its line centred
  // at 0.7 of the height.
  g.captionFontPixels = 0.09 * d;
  const double captionHeight = g.captionFontPixels * 1.5;
  g.captionRect = QRectF(g.centre.x() - d * 0.42, 0.7 * h - captionHeight / 2.0, d * 0.84, captionHeight);
  return g;
}

double LiquidHeight(const LinearScale& scale, double scaleBottomY, double scaleTopY, double value) {
  const double length = scaleBottomY - scaleTopY;
  const double span = scale.maximum - scale.minimum;
  double fraction = span != 0 ? (value - scale.minimum) / span : 0.0;
  if (std::isnan(fraction)) fraction = 0.0;
  fraction = std::clamp(fraction, -kColumnOvershoot, 1.0 + kColumnOvershoot);
  return fraction * length;
}

ThermometerGeometry LayoutThermometer(const LinearScale& scale, QSizeF size, double value) {
  ThermometerGeometry g;
  g.bounds = QRectF(QPointF(0, 0), size);
  const double w = std::max(0.0, size.width());
  const double h = std::max(0.0, size.height());
  g.body = g.bounds.adjusted(0.5, 0.5, -0.5, -0.5);
  g.bodyCornerRadius = std::min(w, h) * 0.16;

  const double tubeWidth = std::max(3.0, w * 0.13);
  const double tubeCentreX = w * 0.34;
  g.bulbRadius = std::max(tubeWidth * 0.95, std::min(w * 0.19, h * 0.065));
  g.bulbCentre = QPointF(tubeCentreX, h - h * 0.035 - g.bulbRadius - w * 0.04);
  g.scaleTopY = h * 0.11;
  g.scaleBottomY = g.bulbCentre.y() - g.bulbRadius - h * 0.035;
  const double length = g.scaleBottomY - g.scaleTopY;
  const double tubeTop = g.scaleTopY - std::max(length * kColumnOvershoot + tubeWidth, h * 0.04);
  g.tube = QRectF(tubeCentreX - tubeWidth / 2.0, tubeTop, tubeWidth, g.bulbCentre.y() - tubeTop);
  g.liquidWidth = tubeWidth * 0.5;
  g.liquidTopY = g.scaleBottomY - LiquidHeight(scale, g.scaleBottomY, g.scaleTopY, value);

  const double tickStart = g.tube.right() + w * 0.05;
  const double majorLength = w * 0.17;
  const double minorLength = w * 0.09;
  const double step = scale.majorTicks > 1 ? length / (scale.majorTicks - 1) : length;
  g.labelFontPixels = std::min({w * 0.17, h * 0.045, step * 0.9});
  const double labelLeft = tickStart + majorLength + w * 0.04;
  for (const TickValue& t : TickValues(scale.minimum, scale.maximum, scale.majorTicks, scale.minorTicksBetween)) {
    ColumnTick tick;
    tick.value = t.value;
    tick.major = t.major;
    const double span = scale.maximum - scale.minimum;
    tick.y = g.scaleBottomY - (span != 0 ? (t.value - scale.minimum) / span : 0.0) * length;
    tick.x1 = tickStart;
    tick.x2 = tickStart + (t.major ? majorLength : minorLength);
    if (t.major) {
      tick.label = TickLabel(t.value);
      tick.labelRect = QRectF(labelLeft, tick.y - g.labelFontPixels, std::max(0.0, w - labelLeft - w * 0.02),
                              g.labelFontPixels * 2.0);
    }
    g.ticks.push_back(tick);
  }
  g.unitRect = QRectF(labelLeft - w * 0.1, h * 0.015, w - labelLeft, h * 0.06);
  return g;
}

}  // namespace kestrova::station::pictures
