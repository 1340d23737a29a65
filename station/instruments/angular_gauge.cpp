#include "station/instruments/angular_gauge.h"

#include <QPainter>

namespace kestrova::station::instruments {

AngularGauge::AngularGauge(const pictures::GaugeFace& face, QWidget* parent) : QWidget(parent), face_(face) {
  setAutoFillBackground(false);
}

void AngularGauge::setValue(double value) {
  if (value == face_.value) return;
  face_.value = value;
  update();
}

void AngularGauge::setCaption(const QString& caption) {
  if (caption == face_.caption) return;
  face_.caption = caption;
  update();
}

void AngularGauge::setFace(const pictures::GaugeFace& face) {
  face_ = face;
  update();
}

void AngularGauge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  pictures::PaintGauge(p, size(), face_);
}

AngularGauge* MakePressureGauge(QWidget* parent) {
  auto* gauge = new AngularGauge(pictures::PressureGaugeFace(), parent);
  gauge->setObjectName(QStringLiteral("Pressure"));
  gauge->setGeometry(0, 0, 290, 290);
  return gauge;
}

AngularGauge* MakeTemperatureGauge(QWidget* parent) {
  auto* gauge = new AngularGauge(pictures::TemperatureGaugeFace(), parent);
  gauge->setObjectName(QStringLiteral("Temperature"));
  gauge->setGeometry(299, 0, 290, 290);
  gauge->setVisible(false);
  return gauge;
}

}  // namespace kestrova::station::instruments
