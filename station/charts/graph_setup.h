// What the program does to the graphs: applying axis ranges under the axis
// rule, automatic scale, preparing the graphs for a new day, the date line,
// the value label and the trend arrow.
#pragma once

#include "station/charts/trend_arrows.h"

#include <QDate>
#include <QLocale>
#include <QString>

class QWidget;

namespace kestrova::station::charts {

class StationChart;

// Vertical ranges used when the settings' limits are equal or reversed.
inline constexpr int kPressureDefaultMinimum = 700;
inline constexpr int kPressureDefaultMaximum = 1100;
inline constexpr int kTemperatureDefaultMinimum = -40;
inline constexpr int kTemperatureDefaultMaximum = 80;

// The two graphs as designed: `Chart1` for pressure (title "Barometric
// Pressure (hPa.)", axis 600..1200, left margin 0) and `Chart2` for
// temperature ("Sensor Temperature (°C.)", -50..80, left margin 2), both
// 600 x 300 with the date line "03-02-2012" until they are prepared.
StationChart* MakePressureChart(QWidget* parent = nullptr);
StationChart* MakeTemperatureChart(QWidget* parent = nullptr);

// Set the axis minimum, then the maximum. A step the axis refuses ends the
// change: the maximum is not tried after a refused minimum. Returns true when
// both were applied.
bool ApplyAxisRange(StationChart& chart, double minimum, double maximum);

// Fixed limits from the settings: applied (as ApplyAxisRange) only when
// bottom < top; equal or reversed limits leave the axis as it is.
bool ApplyFixedLimits(StationChart& chart, int bottom, int top);

// Automatic scale: with at least one point, the axis runs from the lowest
// value - 1 to the highest value + 1. The two ends are set in the order the
// axis accepts, so the range always follows the data, even when all of it
// lies beyond the current maximum. Returns false on an empty series.
bool ApplyAutomaticScale(StationChart& chart);

// One graph's part of `PrepareGraphs`: remove all points, renew the date line
// and apply the limits when bottom < top, otherwise the defaults.
struct GraphLimits {
    QString dateText;
    int minimum;
    int maximum;
};
void PrepareGraph(StationChart& chart, const GraphLimits& limits, int defaultMinimum,
                  int defaultMaximum, QDate today, const QLocale& locale = QLocale::system());

// `PrepareGraphs`: both graphs emptied and set up for a new day (pressure
// defaults 700..1100, temperature -40..80).
void PrepareGraphs(StationChart& pressureChart, const GraphLimits& pressure,
                   StationChart& temperatureChart, const GraphLimits& temperature, QDate today,
                   const QLocale& locale = QLocale::system());

// Recolour every point of a graph (the graph colour was changed).
void ApplyGraphColor(StationChart& chart, QColor color);

// The value labels: "1013.3 hPa." and "21.5 °C.".
void ShowPressureValue(StationChart& chart, double hpa, const QLocale& locale = QLocale::system());
void ShowTemperatureValue(StationChart& chart, double celsius,
                          const QLocale& locale = QLocale::system());

// Put the arrow picture of a trend into the graph's arrow.
void ShowTrend(StationChart& chart, Trend trend);

}  // namespace kestrova::station::charts
