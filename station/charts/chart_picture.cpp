#include "chart_picture.h"

#include "instrument_picture.h"
#include "station_chart.h"

namespace kestrova::station::charts {

bool SaveChartPng(StationChart& chart, const QString& path, QString* error) {
    return instruments::WritePngAtomically(chart.renderImage(), path, error);
}

}  // namespace kestrova::station::charts
