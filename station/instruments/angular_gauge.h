// A round dial on the Instruments page: the barometer `Pressure` and the
// round thermometer `Temperature`. A view: it paints its face with the
// instrument painter.
#pragma once

#include <QString>
#include <QWidget>

#include "station/pictures/gauge_painter.h"

namespace kestrova::station::instruments {

using pictures::AngularScale;

class AngularGauge : public QWidget {
  Q_OBJECT
 public:
  explicit AngularGauge(const pictures::GaugeFace& face, QWidget* parent = nullptr);

  const AngularScale& scale() const { return face_.scale; }
  // The value the hand shows. Values outside the scale rest on its stops.
  void setValue(double value);
  double value() const { return face_.value; }
  // The caption line below the hub ("Wait..." until the first value).
  void setCaption(const QString& caption);
  QString caption() const { return face_.caption; }
  const pictures::GaugeFace& face() const { return face_; }
  // The whole face: scale, value, caption, marking, and whether it is current.
  void setFace(const pictures::GaugeFace& face);

  QSize sizeHint() const override { return {291, 290}; }
  QSize minimumSizeHint() const override { return {20, 20}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  pictures::GaugeFace face_;
};

// The barometer as the page uses it: 900..1100 hPa, design value 1000,
// caption "Wait...", 290 x 290, object name "Pressure".
AngularGauge* MakePressureGauge(QWidget* parent = nullptr);
// The round thermometer: -20..50 degrees, caption "Wait...", 290 x 290,
// object name "Temperature", hidden as designed.
AngularGauge* MakeTemperatureGauge(QWidget* parent = nullptr);

}  // namespace kestrova::station::instruments
