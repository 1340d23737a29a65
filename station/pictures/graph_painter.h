// Draws a graph of one quantity from data, without a window: a line of
// (time, value) points over a time axis that spans the data and a vertical
// axis that the program sets, with a title line above and a date line below.
// The day files, the upload pictures and the on-screen graph all draw
// through it, so they look alike.
//
// Built on Qt Charts for the frame (background, title, value axis, grid),
// held in a scene of its own: no view, no widget. Like every Qt Charts
// object it is used on the program's main thread. The frame is drawn once
// into a picture and kept until the size, a text or the value axis changes;
// the line, its markers and the time axis are painted over it from the data.
// Adding one point to a full day therefore costs one reduced line and a few
// labels, not a new layout of the chart.
#pragma once

#include <QImage>
#include <QRectF>
#include <QRgb>
#include <QSize>
#include <QString>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "station/pictures/chart_axes.h"

class QPainter;

namespace kestrova::station::pictures {

// The points of a graph, in the order they were taken, with the extremes of
// their values and times (0 when there are none).
struct GraphSeries {
  std::span<const double> times;  // msecs since the epoch
  std::span<const double> values;
  double minValue = 0, maxValue = 0;
  double minTime = 0, maxTime = 0;
  bool Empty() const { return values.empty(); }
};

// How the line is drawn.
struct GraphLook {
  QRgb color = 0xFFFF0000;
  int lineWidth = 1;
  bool stairs = false;
  bool markers = false;  // round point markers
  QSize markerSize{4, 4};
  // The measurement interval set now (0: none): with the points' own
  // spacing it says where the line breaks (measurement/gap_rule.h).
  double intervalMsecs = 0;
};

// The value ranges a graph shows: x in msecs since the epoch.
struct GraphRanges {
  double x0 = 0, x1 = 1, y0 = 0, y1 = 100;
  // Chosen by the user rather than following the data: the time axis is
  // labelled even without points.
  bool zoomed = false;
  friend bool operator==(const GraphRanges&, const GraphRanges&) = default;
};

// The whole series on the program's vertical axis: the time axis spans the
// data (a minute around a single point; 0..1 without points).
GraphRanges FullRanges(const GraphSeries& series, double axisMinimum, double axisMaximum);

class GraphPainter {
 public:
  // leftMarginPercent: the left margin of the panel in percent of its width
  // (0 for the pressure graph, 2 for the temperature graph); top, right and
  // bottom are 1 percent.
  explicit GraphPainter(int leftMarginPercent);
  ~GraphPainter();
  GraphPainter(const GraphPainter&) = delete;
  GraphPainter& operator=(const GraphPainter&) = delete;

  void SetTitle(const QString& title);
  QString Title() const;
  void SetFooter(const QString& footer);  // the date line
  QString Footer() const;
  // The time axis's month names and dates (the default: the system's).
  void SetLocale(const QLocale& locale);

  // The plot area inside a panel of `size` that shows `ranges`, in pixels.
  QRectF PlotArea(QSize size, const GraphRanges& ranges);
  // Paints the whole graph into a panel of `size` at 0, 0 (device pixel
  // ratio `ratio` for the kept frame).
  void Paint(QPainter& painter, QSize size, const GraphSeries& series, const GraphLook& look, const GraphRanges& ranges,
             qreal ratio = 1.0);
  // The graph as a picture of `size` on white.
  QImage Render(QSize size, const GraphSeries& series, const GraphLook& look, const GraphRanges& ranges);

 private:
  struct Frame;
  // Brings the chart's layout and value axis up to `size` and `ranges`.
  void Layout(QSize size, const GraphRanges& ranges);
  void PaintSeries(QPainter& p, const GraphSeries& series, const GraphLook& look, const GraphRanges& ranges) const;
  void PaintTimeAxis(QPainter& p, QSize size, const GraphSeries& series, const GraphRanges& ranges);

  std::unique_ptr<Frame> frame_;
  std::vector<TimeTick> timeTicks_;
  QLocale locale_;
  double tickedX0_ = 1, tickedX1_ = 0;
  bool tickedEmpty_ = true;
};

// The standard size of a graph panel and its pictures.
inline constexpr QSize kGraphSize{600, 300};

}  // namespace kestrova::station::pictures
