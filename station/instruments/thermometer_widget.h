// The vertical liquid thermometer `Temperature1` on the Instruments page. A
// view: it paints its face with the instrument painter.
#pragma once

#include <QRgb>
#include <QWidget>

#include "station/pictures/thermometer_painter.h"

namespace kestrova::station::instruments {

using pictures::LinearScale;

class ThermometerWidget : public QWidget {
  Q_OBJECT
 public:
  explicit ThermometerWidget(const LinearScale& scale = pictures::kThermometerScale, QWidget* parent = nullptr);

  const LinearScale& scale() const { return face_.scale; }
  void setValue(double value);
  double value() const { return face_.value; }
  // Liquid colour as ARGB; grey (FFC0C0C0) until the program sets one.
  void setLiquidColor(QRgb argb);
  QRgb liquidColor() const { return face_.liquid; }
  const pictures::ThermometerFace& face() const { return face_; }
  void setFace(const pictures::ThermometerFace& face);

  QSize sizeHint() const override { return {100, 290}; }
  QSize minimumSizeHint() const override { return {10, 30}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  pictures::ThermometerFace face_;
};

// The vertical thermometer as the page uses it: -20..50 degrees, 100 x 290,
// grey liquid, object name "Temperature1".
ThermometerWidget* MakeVerticalThermometer(QWidget* parent = nullptr);

}  // namespace kestrova::station::instruments
