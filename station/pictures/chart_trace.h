// Turning a series into what is painted: polylines, broken at gaps, and marker
// positions, in pixels, for a given plot area and axis ranges.
//
// A day at the 5-second interval is 17 280 points on some 560 pixel columns.
// Each run of points is reduced per pixel column to its first, lowest,
// highest and last vertex, which draws the same pixels as the full line, so
// painting costs the same whatever the number of points.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <limits>
#include <span>
#include <vector>

namespace kestrova::station::pictures {

// From values to pixels: x and y ranges onto a plot area (y grows upwards).
struct PlotMapping {
  QRectF area;
  double xMin = 0, xMax = 1;
  double yMin = 0, yMax = 1;

  double ToX(double x) const {
    const double span = xMax - xMin;
    return span != 0 ? area.left() + (x - xMin) / span * area.width() : area.center().x();
  }
  double ToY(double y) const {
    const double span = yMax - yMin;
    return span != 0 ? area.bottom() - (y - yMin) / span * area.height() : area.center().y();
  }
  double FromX(double px) const;
  double FromY(double py) const;
};

// One stretch of line without a gap. A series breaks where two points lie
// further apart in time than a gap: no line is drawn across a stretch
// without measurements.
struct TraceRun {
  std::vector<QPointF> points;
};

// The polylines of a series. With stairs, each step goes across at the
// previous value and then up or down to the new one. A point whose element
// of `breaks` is true starts a new run (measurement::LineBreaks); no
// breaks: one line through all of them.
std::vector<TraceRun> BuildTrace(std::span<const double> times, std::span<const double> values,
                                 const PlotMapping& mapping, bool stairs, const std::vector<bool>& breaks = {});

// Number of vertices BuildTrace would paint at most: for checks of the reduction.
size_t TraceVertexCount(const std::vector<TraceRun>& runs);

// Where to draw point markers: one per pixel inside the (slightly enlarged)
// plot area; points that fall on the same pixel are drawn once.
std::vector<QPoint> MarkerSpots(std::span<const double> times, std::span<const double> values,
                                const PlotMapping& mapping, int margin);

}  // namespace kestrova::station::pictures
