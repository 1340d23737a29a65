#include "station/pictures/gauge_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "station/pictures/instrument_texts.h"

namespace kestrova::station::pictures {

namespace {

// Qt's arc angles run counter-clockwise from 3 o'clock.
double QtArcAngle(double scaleAngle) { return 180.0 - scaleAngle; }

QRectF CircleRect(QPointF centre, double radius) {
  return {centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius};
}

const QColor kInk(0x1d, 0x1f, 0x22);
const QColor kFaceLight(0xff, 0xfe, 0xfa);
const QColor kFaceDark(0xe6, 0xe1, 0xd3);
// A dial whose values are not current fades; the age stands out on it.
constexpr double kStaleOpacity = 0.4;
const QColor kStaleInk(0xa0, 0x1c, 0x1c);

void PaintBezel(QPainter& p, const AngularGaugeGeometry& g) {
  const double r = g.radius;
  // Outer chrome ring, lit from the upper left.
  QLinearGradient outer(g.centre.x() - r, g.centre.y() - r, g.centre.x() + r, g.centre.y() + r);
  outer.setColorAt(0.0, QColor(0xfb, 0xfb, 0xfb));
  outer.setColorAt(0.45, QColor(0xb9, 0xbd, 0xc2));
  outer.setColorAt(1.0, QColor(0x55, 0x59, 0x5e));
  p.setPen(QPen(QColor(0x4a, 0x4d, 0x52), std::max(0.8, r * 0.008)));
  p.setBrush(outer);
  p.drawEllipse(CircleRect(g.centre, r));

  // Inner step of the bezel, lit the other way round so it reads as a groove.
  const double inner = (r + g.faceRadius) / 2.0;
  QLinearGradient groove(g.centre.x() - r, g.centre.y() - r, g.centre.x() + r, g.centre.y() + r);
  groove.setColorAt(0.0, QColor(0x6a, 0x6e, 0x73));
  groove.setColorAt(0.55, QColor(0xc8, 0xcc, 0xd0));
  groove.setColorAt(1.0, QColor(0xf2, 0xf2, 0xf2));
  p.setPen(Qt::NoPen);
  p.setBrush(groove);
  p.drawEllipse(CircleRect(g.centre, inner));

  // The printed face.
  QRadialGradient face(g.centre.x(), g.centre.y() - g.faceRadius * 0.35, g.faceRadius * 1.3);
  face.setColorAt(0.0, kFaceLight);
  face.setColorAt(1.0, kFaceDark);
  p.setPen(QPen(QColor(0x8c, 0x8c, 0x8c), std::max(0.6, r * 0.006)));
  p.setBrush(face);
  p.drawEllipse(CircleRect(g.centre, g.faceRadius));
}

void PaintScale(QPainter& p, const AngularScale& scale, const AngularGaugeGeometry& g) {
  // The arc the ticks stand on.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kInk, g.minorTickWidth, Qt::SolidLine, Qt::FlatCap));
  p.drawArc(CircleRect(g.centre, g.tickOuterRadius), qRound(QtArcAngle(scale.minimumAngle) * 16),
            -qRound(ScaleSweep(scale) * 16));

  QPen major(kInk, g.majorTickWidth, Qt::SolidLine, Qt::FlatCap);
  QPen minor(kInk, g.minorTickWidth, Qt::SolidLine, Qt::FlatCap);
  for (const DialTick& t : g.ticks) {
    p.setPen(t.major ? major : minor);
    p.drawLine(t.outer, t.inner);
  }

  if (g.labelFontPixels < 1.0) return;
  p.setFont(ScaleFont(g.labelFontPixels));
  p.setPen(kInk);
  const double box = g.labelFontPixels * 4;
  for (const DialTick& t : g.ticks) {
    if (t.label.isEmpty()) continue;
    const QRectF r(t.labelCentre.x() - box / 2, t.labelCentre.y() - box / 2, box, box);
    p.drawText(r, Qt::AlignCenter, t.label);
  }
}

void PaintHand(QPainter& p, const AngularGaugeGeometry& g) {
  // The hand is built pointing straight up and turned into place.
  const double len = g.handLength;
  const double tail = g.handTail;
  const double half = g.handWidth / 2.0;
  QPainterPath hand;
  hand.moveTo(0, -len);
  hand.lineTo(half * 0.55, -len * 0.18);
  hand.lineTo(half, 0);
  hand.lineTo(half * 0.7, tail * 0.55);
  hand.cubicTo(half * 2.3, tail * 0.7, half * 2.3, tail * 1.05, 0, tail);
  hand.cubicTo(-half * 2.3, tail * 1.05, -half * 2.3, tail * 0.7, -half * 0.7, tail * 0.55);
  hand.lineTo(-half, 0);
  hand.lineTo(-half * 0.55, -len * 0.18);
  hand.closeSubpath();

  const double turn = g.handAngle - 90.0;
  const double lift = g.radius * 0.022;

  p.save();
  p.translate(g.centre + QPointF(lift * 0.6, lift));
  p.rotate(turn);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 55));
  p.drawPath(hand);
  p.restore();

  p.save();
  p.translate(g.centre);
  p.rotate(turn);
  QLinearGradient steel(-half, 0, half, 0);
  steel.setColorAt(0.0, QColor(0x2c, 0x2f, 0x34));
  steel.setColorAt(0.5, QColor(0x4b, 0x50, 0x57));
  steel.setColorAt(1.0, QColor(0x12, 0x13, 0x15));
  p.setPen(QPen(QColor(0x0b, 0x0b, 0x0c), std::max(0.5, g.radius * 0.004)));
  p.setBrush(steel);
  p.drawPath(hand);
  p.restore();

  // Hub cap.
  const double c = g.capRadius;
  QRadialGradient cap(g.centre.x() - c * 0.35, g.centre.y() - c * 0.4, c * 1.4);
  cap.setColorAt(0.0, QColor(0xf7, 0xf7, 0xf7));
  cap.setColorAt(0.5, QColor(0x9a, 0x9e, 0xa4));
  cap.setColorAt(1.0, QColor(0x3b, 0x3e, 0x43));
  p.setPen(QPen(QColor(0x2a, 0x2a, 0x2a), std::max(0.5, g.radius * 0.005)));
  p.setBrush(cap);
  p.drawEllipse(CircleRect(g.centre, c));
}

void PaintGlass(QPainter& p, const AngularGaugeGeometry& g) {
  // A soft reflection over the upper part of the face.
  const double r = g.faceRadius;
  QPainterPath face;
  face.addEllipse(CircleRect(g.centre, r));
  QPainterPath shine;
  shine.addEllipse(QRectF(g.centre.x() - r * 0.82, g.centre.y() - r * 0.97, r * 1.64, r * 1.05));
  QLinearGradient light(0, g.centre.y() - r, 0, g.centre.y() + r * 0.1);
  light.setColorAt(0.0, QColor(255, 255, 255, 110));
  light.setColorAt(1.0, QColor(255, 255, 255, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(light);
  p.drawPath(face.intersected(shine));
}

}  // namespace

QFont CaptionFont(double pixelSize) {
  QFont font;
  font.setFamilies({QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                    QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setBold(true);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  return font;
}

QFont ScaleFont(double pixelSize) {
  QFont font;
  font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"),
                    QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setBold(true);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  return font;
}

void PaintGauge(QPainter& p, QSizeF size, const GaugeFace& face) {
  const AngularGaugeGeometry g = LayoutAngularGauge(face.scale, size, face.value);
  if (g.radius < 2) return;
  p.save();
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  if (face.stale) p.setOpacity(kStaleOpacity);
  PaintBezel(p, g);
  PaintScale(p, face.scale, g);

  if (!face.unit.isEmpty() && g.unitFontPixels >= 1.0) {
    p.setFont(ScaleFont(g.unitFontPixels));
    p.setPen(QColor(0x5a, 0x5c, 0x60));
    p.drawText(g.unitRect, Qt::AlignCenter, face.unit);
  }
  if (!face.caption.isEmpty() && g.captionFontPixels >= 1.0) {
    p.setFont(CaptionFont(g.captionFontPixels));
    p.setPen(kInk);
    p.drawText(g.captionRect, Qt::AlignCenter | Qt::TextDontClip, face.caption);
  }

  PaintHand(p, g);
  PaintGlass(p, g);
  if (!face.note.isEmpty() && g.unitFontPixels >= 1.0) {
    p.setOpacity(1.0);
    p.setFont(ScaleFont(g.unitFontPixels));
    p.setPen(kStaleInk);
    const QRectF noteRect(g.captionRect.left(), g.captionRect.bottom(), g.captionRect.width(), g.unitFontPixels * 1.6);
    p.drawText(noteRect, Qt::AlignCenter | Qt::TextDontClip, face.note);
  }
  p.restore();
}

AngularScale PressureScaleIn(barometry::PressureUnit unit) {
  using barometry::PressureUnit;
  switch (unit) {
    case PressureUnit::Hpa:
    case PressureUnit::Mbar: return kPressureScale;
    case PressureUnit::MmHg: return {675.0, 825.0, 315.0, 225.0, 7, 4};  // a label every 25 mmHg
    case PressureUnit::InHg: return {27.0, 33.0, 315.0, 225.0, 7, 4};    // every inch
    case PressureUnit::Kpa: return {90.0, 110.0, 315.0, 225.0, 11, 1};   // every 2 kPa
  }
  return kPressureScale;
}

GaugeFace PressureGaugeFace() {
  return {kPressureScale, 1000.0, QString::fromLatin1(kWaitCaption), QStringLiteral("hPa")};
}

GaugeFace TemperatureGaugeFace() {
  return {kTemperatureScale, 0.0, QString::fromLatin1(kWaitCaption), QStringLiteral("\u00B0C")};
}

QImage GaugeImage(QSize size, const GaugeFace& face) {
  return InstrumentImage(size, [&](QPainter& p) { PaintGauge(p, size, face); });
}

}  // namespace kestrova::station::pictures
