#include "station/instruments/thermometer_widget.h"

#include <QPainter>

namespace kestrova::station::instruments {

ThermometerWidget::ThermometerWidget(const LinearScale& scale, QWidget* parent) : QWidget(parent) {
  face_.scale = scale;
  setAutoFillBackground(false);
}

void ThermometerWidget::setValue(double value) {
  if (value == face_.value) return;
  face_.value = value;
  update();
}

void ThermometerWidget::setLiquidColor(QRgb argb) {
  if (argb == face_.liquid) return;
  face_.liquid = argb;
  update();
}

void ThermometerWidget::setFace(const pictures::ThermometerFace& face) {
  face_ = face;
  update();
}

void ThermometerWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  pictures::PaintThermometer(p, size(), face_);
}

ThermometerWidget* MakeVerticalThermometer(QWidget* parent) {
  auto* thermometer = new ThermometerWidget(pictures::kThermometerScale, parent);
  thermometer->setObjectName(QStringLiteral("Temperature1"));
  thermometer->setGeometry(400, 0, 100, 290);
  return thermometer;
}

}  // namespace kestrova::station::instruments
