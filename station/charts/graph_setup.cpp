#include "station/charts/graph_setup.h"

#include <QLabel>

#include "station/charts/station_chart.h"
#include "station/pictures/instrument_texts.h"
#include "station/pictures/trend_arrows.h"

namespace kestrova::station::charts {

void ShowPressureValue(StationChart& chart, double hpa, const QLocale& locale) {
  chart.ValueLabel()->setText(pictures::PressureText(hpa, locale));
  chart.ValueLabel()->adjustSize();
}

void ShowTemperatureValue(StationChart& chart, double celsius, const QLocale& locale) {
  chart.ValueLabel()->setText(pictures::TemperatureText(celsius, locale));
  chart.ValueLabel()->adjustSize();
}

void ShowTrend(StationChart& chart, measurement::Trend trend) {
  chart.TrendArrow()->setPixmap(pictures::ArrowPixmap(trend));
}

}  // namespace kestrova::station::charts
