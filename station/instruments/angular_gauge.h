// A round dial painted with QPainter: bezel, printed scale, hand and a
// caption line. Used for the barometer `Pressure` and the round thermometer
// `Temperature`.
#pragma once

#include "station/instruments/gauge_geometry.h"

#include <QString>
#include <QWidget>

class QPainter;

namespace kestrova::station::instruments {

class AngularGauge : public QWidget {
    Q_OBJECT

public:
    explicit AngularGauge(const AngularScale& scale, QWidget* parent = nullptr);

    const AngularScale& scale() const { return scale_; }

    // The value the hand shows. Values outside the scale rest on its stops.
    void setValue(double value);
    double value() const { return value_; }

    // The caption line below the hub ("Wait..." until the first value).
    void setCaption(const QString& caption);
    QString caption() const { return caption_; }

    // A small marking printed on the dial above the hub, such as "hPa".
    void setUnitText(const QString& unit);
    QString unitText() const { return unit_; }

    // Paint the whole instrument into a surface of the given size at 0, 0.
    // Nothing outside the dial is touched, so the page shows through.
    void paintInstrument(QPainter& painter, QSizeF size) const;

    QSize sizeHint() const override { return {291, 290}; }
    QSize minimumSizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AngularScale scale_;
    double value_;
    QString caption_;
    QString unit_;
};

// The barometer as the page uses it: 900..1100 hPa, design value 1000,
// caption "Wait...", 290 x 290, object name "Pressure".
AngularGauge* MakePressureGauge(QWidget* parent = nullptr);
// The round thermometer: -20..50 degrees, caption "Wait...", 290 x 290,
// object name "Temperature", hidden as designed.
AngularGauge* MakeTemperatureGauge(QWidget* parent = nullptr);

// Fonts used for printing on the instruments.
QFont CaptionFont(double pixelSize);
QFont ScaleFont(double pixelSize);

}  // namespace kestrova::station::instruments
