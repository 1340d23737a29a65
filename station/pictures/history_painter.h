// Draws a graph of one quantity over a period of the archive (a day to a
// decade), without a window: per bucket of time a band from the lowest to
// the highest value with the mean as a line through it, or every
// measurement as a line where the period holds few enough of them. A bucket
// without measurements leaves a gap in the band and the line.
//
// The frame (panel, title, value axis, grid, the time axis with its ticks and
// the date line) is the day graph's (GraphPainter), so the History window,
// a saved picture and a web page that uses this painter look like the day
// graphs.
#pragma once

#include <QImage>
#include <QRectF>
#include <QRgb>
#include <QSize>
#include <QString>
#include <limits>
#include <vector>

#include "station/pictures/graph_painter.h"

class QPainter;

namespace kestrova::station::pictures {

// The measurements of [startMs, endMs): their lowest, mean and highest value.
struct BandPoint {
  double startMs = 0, endMs = 0;
  double min = 0, mean = 0, max = 0;
};

struct HistorySeries {
  double fromMs = 0, toMs = 1;   // the period shown (msecs since the epoch)
  std::vector<BandPoint> bands;  // in time order
  // Every measurement of the period, when they are shown instead of bands;
  // the line breaks where the day's graphs break it (measurement/gap_rule.h).
  std::vector<double> rawTimes, rawValues;

  bool Empty() const { return bands.empty() && rawValues.empty(); }
};

// The value axis for the series: round steps around its lowest and highest
// value (0..1 without any), across the whole period.
GraphRanges HistoryRanges(const HistorySeries& series);

class HistoryPainter {
 public:
  explicit HistoryPainter(int leftMarginPercent = 0);

  void SetTitle(const QString& title) { frame_.SetTitle(title); }
  void SetFooter(const QString& footer) { frame_.SetFooter(footer); }
  QString Title() const { return frame_.Title(); }
  // The month names and dates on the time axis.
  void SetLocale(const QLocale& locale) { frame_.SetLocale(locale); }

  // The plot area inside a panel of `size`, in pixels.
  QRectF PlotArea(QSize size, const HistorySeries& series);
  // Paints the graph in `color` into a panel of `size` at 0, 0.
  void Paint(QPainter& painter, QSize size, const HistorySeries& series, QRgb color, qreal ratio = 1.0);
  // The graph as a picture of `size`.
  QImage Render(QSize size, const HistorySeries& series, QRgb color);

 private:
  GraphPainter frame_;
};

}  // namespace kestrova::station::pictures
