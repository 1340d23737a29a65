#include "station/pictures/thermometer_painter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>

#include "station/pictures/gauge_painter.h"

namespace kestrova::station::pictures {

namespace {

const QColor kInk(0x1d, 0x1f, 0x22);

void PaintPlate(QPainter& p, const ThermometerGeometry& g) {
  const QRectF& b = g.body;
  QLinearGradient metal(b.left(), 0, b.right(), 0);
  metal.setColorAt(0.0, QColor(0xc4, 0xc8, 0xcd));
  metal.setColorAt(0.18, QColor(0xf4, 0xf5, 0xf6));
  metal.setColorAt(0.8, QColor(0xe2, 0xe4, 0xe7));
  metal.setColorAt(1.0, QColor(0x9c, 0xa1, 0xa7));
  p.setPen(QPen(QColor(0x5d, 0x61, 0x66), std::max(0.8, b.width() * 0.012)));
  p.setBrush(metal);
  p.drawRoundedRect(b, g.bodyCornerRadius, g.bodyCornerRadius);

  // The printed card the scale sits on.
  const double inset = std::max(1.5, b.width() * 0.06);
  const QRectF card = b.adjusted(inset, inset, -inset, -inset);
  const double round = std::max(0.0, g.bodyCornerRadius - inset * 0.7);
  QLinearGradient paper(0, card.top(), 0, card.bottom());
  paper.setColorAt(0.0, QColor(0xff, 0xfe, 0xfa));
  paper.setColorAt(1.0, QColor(0xee, 0xea, 0xdf));
  p.setPen(QPen(QColor(0xa4, 0xa4, 0xa0), std::max(0.5, b.width() * 0.006)));
  p.setBrush(paper);
  p.drawRoundedRect(card, round, round);
}

void PaintScale(QPainter& p, const ThermometerGeometry& g) {
  const double w = g.bounds.width();
  QPen major(kInk, std::max(1.0, w * 0.022), Qt::SolidLine, Qt::FlatCap);
  QPen minor(kInk, std::max(0.6, w * 0.011), Qt::SolidLine, Qt::FlatCap);
  for (const ColumnTick& t : g.ticks) {
    p.setPen(t.major ? major : minor);
    p.drawLine(QPointF(t.x1, t.y), QPointF(t.x2, t.y));
  }
  if (g.labelFontPixels >= 1.0) {
    p.setFont(ScaleFont(g.labelFontPixels));
    p.setPen(kInk);
    for (const ColumnTick& t : g.ticks)
      if (!t.label.isEmpty()) p.drawText(t.labelRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, t.label);
    p.setFont(ScaleFont(g.labelFontPixels * 0.95));
    p.setPen(QColor(0x5a, 0x5c, 0x60));
    p.drawText(g.unitRect, Qt::AlignCenter | Qt::TextDontClip, QStringLiteral("\u00B0C"));
  }
}

void PaintColumn(QPainter& p, const ThermometerGeometry& g, QColor liquid) {
  const QRectF& tube = g.tube;
  const double r = tube.width() / 2.0;

  // The glass: a capillary with a rounded top, joined to the bulb.
  QPainterPath glass;
  glass.addRoundedRect(tube, r, r);
  glass.addEllipse(g.bulbCentre, g.bulbRadius, g.bulbRadius);
  glass = glass.simplified();
  QLinearGradient clear(tube.left(), 0, tube.right(), 0);
  clear.setColorAt(0.0, QColor(0xd5, 0xdb, 0xe0));
  clear.setColorAt(0.35, QColor(0xff, 0xff, 0xff));
  clear.setColorAt(1.0, QColor(0xc6, 0xcd, 0xd4));
  p.setPen(QPen(QColor(0x7b, 0x84, 0x8d), std::max(0.6, tube.width() * 0.09)));
  p.setBrush(clear);
  p.drawPath(glass);

  // The liquid: a column from the bulb to the level, then the filled bulb.
  const QColor dark = liquid.darker(150);
  const QColor light = liquid.lighter(135);
  const double lw = g.liquidWidth;
  const double cx = tube.center().x();
  const QRectF column(cx - lw / 2.0, g.liquidTopY, lw, g.bulbCentre.y() - g.liquidTopY);
  QLinearGradient fill(column.left(), 0, column.right(), 0);
  fill.setColorAt(0.0, dark);
  fill.setColorAt(0.4, light);
  fill.setColorAt(1.0, dark);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(column, lw * 0.3, lw * 0.3);

  const double br = g.bulbRadius * 0.78;
  QRadialGradient bulb(g.bulbCentre.x() - br * 0.35, g.bulbCentre.y() - br * 0.35, br * 1.3);
  bulb.setColorAt(0.0, light);
  bulb.setColorAt(0.55, liquid);
  bulb.setColorAt(1.0, dark);
  p.setBrush(bulb);
  p.drawEllipse(g.bulbCentre, br, br);

  // Reflection on the glass.
  p.setBrush(QColor(255, 255, 255, 140));
  const QRectF streak(tube.left() + tube.width() * 0.16, tube.top() + r, std::max(0.6, tube.width() * 0.14),
                      std::max(0.0, g.bulbCentre.y() - g.bulbRadius - tube.top() - r));
  p.drawRoundedRect(streak, streak.width() / 2, streak.width() / 2);
  p.drawEllipse(QPointF(g.bulbCentre.x() - br * 0.42, g.bulbCentre.y() - br * 0.42), br * 0.22, br * 0.22);
}

}  // namespace

void PaintThermometer(QPainter& p, QSizeF size, const ThermometerFace& face) {
  if (size.width() < 4 || size.height() < 12) return;
  const ThermometerGeometry g = LayoutThermometer(face.scale, size, face.value);
  p.save();
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  if (face.stale) p.setOpacity(0.4);
  PaintPlate(p, g);
  PaintScale(p, g);
  PaintColumn(p, g, QColor::fromRgba(face.liquid));
  if (!face.note.isEmpty()) {
    // Across the top of the plate, as large as its width allows.
    p.setOpacity(1.0);
    QFont font = ScaleFont(std::max(1.0, std::min(size.height() * 0.045, size.width() * 0.16)));
    p.setFont(font);
    p.setPen(QColor(0xa0, 0x1c, 0x1c));
    const QRectF top(0, 0, size.width(), size.height() * 0.08);
    p.drawText(top, Qt::AlignCenter, QFontMetricsF(font).elidedText(face.note, Qt::ElideRight, size.width()));
  }
  p.restore();
}

QImage ThermometerImage(QSize size, const ThermometerFace& face) {
  return InstrumentImage(size, [&](QPainter& p) { PaintThermometer(p, size, face); });
}

}  // namespace kestrova::station::pictures
