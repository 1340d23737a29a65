#include "station/charts/chart_picture.h"

#include "station/instruments/instrument_picture.h"
#include "station/charts/station_chart.h"

namespace kestrova::station::charts {

bool SaveChartPng(StationChart& chart, const QString& path, QString* error) {
    return instruments::WritePngAtomically(chart.renderImage(), path, error);
}

}  // namespace kestrova::station::charts
