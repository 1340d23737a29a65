// What sits on top of a day graph on the screen: the value label and the
// trend arrow of the latest measurement.
#pragma once

#include <QLocale>

#include "measurement/measurement.h"

namespace kestrova::station::charts {

class StationChart;

// The value labels: "1013.3 hPa." and "21.5 °C.".
void ShowPressureValue(StationChart& chart, double hpa, const QLocale& locale = QLocale::system());
void ShowTemperatureValue(StationChart& chart, double celsius, const QLocale& locale = QLocale::system());

// Put the arrow picture of a trend into the graph's arrow.
void ShowTrend(StationChart& chart, measurement::Trend trend);

}  // namespace kestrova::station::charts
