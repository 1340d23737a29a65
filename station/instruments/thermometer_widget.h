// A vertical liquid thermometer painted with QPainter: backing plate, glass
// tube and bulb, and a scale beside the tube. Used for `Temperature1`.
#pragma once

#include "station/instruments/gauge_geometry.h"

#include <QRgb>
#include <QWidget>

class QPainter;

namespace kestrova::station::instruments {

class ThermometerWidget : public QWidget {
    Q_OBJECT

public:
    explicit ThermometerWidget(const LinearScale& scale = kThermometerScale,
                               QWidget* parent = nullptr);

    const LinearScale& scale() const { return scale_; }

    void setValue(double value);
    double value() const { return value_; }

    // Liquid colour as ARGB; grey (FFC0C0C0) until the program sets one.
    void setLiquidColor(QRgb argb);
    QRgb liquidColor() const { return liquid_; }

    // Paint the whole instrument into a surface of the given size at 0, 0.
    void paintInstrument(QPainter& painter, QSizeF size) const;

    QSize sizeHint() const override { return {100, 290}; }
    QSize minimumSizeHint() const override { return {10, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LinearScale scale_;
    double value_ = 0.0;
    QRgb liquid_;
};

// The vertical thermometer as the page uses it: -20..50 degrees, 100 x 290,
// grey liquid, object name "Temperature1".
ThermometerWidget* MakeVerticalThermometer(QWidget* parent = nullptr);

}  // namespace kestrova::station::instruments
