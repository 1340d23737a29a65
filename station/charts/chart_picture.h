// Graph pictures: the daily files, the saves under a chosen name and the
// pictures for the FTP upload.
#pragma once

#include <QString>

namespace kestrova::station::charts {

class StationChart;

// `SaveChartPng`: the graph as it is on screen (600 x 300 by design) on white,
// written as a PNG to path, replacing any file of that name. The picture is
// written under a temporary name in the target's folder and renamed when
// complete; on failure false is returned with the reason in *error, the old
// file is kept and no temporary file is left.
[[nodiscard]] bool SaveChartPng(StationChart& chart, const QString& path, QString* error = nullptr);

}  // namespace kestrova::station::charts
