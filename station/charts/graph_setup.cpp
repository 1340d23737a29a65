#include "platform/format/text_format.h"
#include "station/charts/graph_setup.h"

#include "station/instruments/instrument_texts.h"
#include "station/charts/station_chart.h"

#include <QLabel>

namespace kestrova::station::charts {

StationChart* MakePressureChart(QWidget* parent) {
    auto* chart = new StationChart(0, parent);
    chart->setObjectName(QStringLiteral("Chart1"));
    chart->setTitleText(QStringLiteral("Barometric Pressure (hPa.)"));
    chart->setFooterText(QStringLiteral("03-02-2012"));
    chart->setDesignRange(600, 1200);
    chart->setGeometry(0, 0, 600, 300);
    return chart;
}

StationChart* MakeTemperatureChart(QWidget* parent) {
    auto* chart = new StationChart(2, parent);
    chart->setObjectName(QStringLiteral("Chart2"));
    chart->setTitleText(QStringLiteral("Sensor Temperature (\u00B0C.)"));
    chart->setFooterText(QStringLiteral("03-02-2012"));
    chart->setDesignRange(-50, 80);
    chart->setGeometry(0, 300, 600, 300);
    return chart;
}

bool ApplyAxisRange(StationChart& chart, double minimum, double maximum) {
    if (!chart.setVerticalMinimum(minimum)) return false;
    return chart.setVerticalMaximum(maximum);
}

bool ApplyFixedLimits(StationChart& chart, int bottom, int top) {
    if (!(bottom < top)) return false;
    return ApplyAxisRange(chart, bottom, top);
}

bool ApplyAutomaticScale(StationChart& chart) {
    if (chart.count() == 0) return false;
    const double low = chart.minValue() - 1;
    const double high = chart.maxValue() + 1;
    // Minimum first, as every axis change; when the data lies wholly above
    // the current maximum the minimum would be refused, so the maximum goes
    // first then.
    if (low > chart.verticalMaximum()) {
        return chart.setVerticalMaximum(high) && chart.setVerticalMinimum(low);
    }
    return chart.setVerticalMinimum(low) && chart.setVerticalMaximum(high);
}


void PrepareGraph(StationChart& chart, const GraphLimits& limits, int defaultMinimum,
                  int defaultMaximum, QDate today, const QLocale& locale) {
    chart.undoZoom();
    chart.clear();
    chart.setFooterText(platform::DateLineText(limits.dateText, today, locale));
    if (limits.minimum < limits.maximum)
        ApplyAxisRange(chart, limits.minimum, limits.maximum);
    else
        ApplyAxisRange(chart, defaultMinimum, defaultMaximum);
}

void PrepareGraphs(StationChart& pressureChart, const GraphLimits& pressure,
                   StationChart& temperatureChart, const GraphLimits& temperature, QDate today,
                   const QLocale& locale) {
    PrepareGraph(pressureChart, pressure, kPressureDefaultMinimum, kPressureDefaultMaximum, today,
                 locale);
    PrepareGraph(temperatureChart, temperature, kTemperatureDefaultMinimum,
                 kTemperatureDefaultMaximum, today, locale);
}

void ApplyGraphColor(StationChart& chart, QColor color) { chart.recolorAll(color); }

void ShowPressureValue(StationChart& chart, double hpa, const QLocale& locale) {
    chart.valueLabel()->setText(instruments::PressureText(hpa, locale));
    chart.valueLabel()->adjustSize();
}

void ShowTemperatureValue(StationChart& chart, double celsius, const QLocale& locale) {
    chart.valueLabel()->setText(instruments::TemperatureText(celsius, locale));
    chart.valueLabel()->adjustSize();
}

void ShowTrend(StationChart& chart, Trend trend) {
    chart.trendArrow()->setPixmap(ArrowPixmap(trend));
}

}  // namespace kestrova::station::charts
