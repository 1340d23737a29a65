#include "station/pictures/history_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "measurement/gap_rule.h"
#include "station/pictures/chart_axes.h"
#include "station/pictures/chart_trace.h"

namespace kestrova::station::pictures {

namespace {

constexpr int kMaxValueTicks = 6;
constexpr int kBandAlpha = 70;
// Buckets that meet within this are one stretch of band.
constexpr double kTouchMsecs = 1.0;

// The runs of buckets without a gap between them, as [begin, end) indexes.
std::vector<std::pair<size_t, size_t>> Runs(const std::vector<BandPoint>& bands) {
  std::vector<std::pair<size_t, size_t>> runs;
  for (size_t i = 0; i < bands.size(); ++i) {
    if (runs.empty() || bands[i].startMs - bands[i - 1].endMs > kTouchMsecs) runs.push_back({i, i});
    runs.back().second = i + 1;
  }
  return runs;
}

}  // namespace

GraphRanges HistoryRanges(const HistorySeries& s) {
  GraphRanges r{s.fromMs, s.toMs, 0, 1, true};
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const BandPoint& b : s.bands) {
    lo = std::min(lo, b.min);
    hi = std::max(hi, b.max);
  }
  for (double v : s.rawValues) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  if (!(lo <= hi)) return r;
  const double step = NiceStep(std::max(hi - lo, 1e-6), kMaxValueTicks);
  r.y0 = std::floor(lo / step) * step;
  r.y1 = std::ceil(hi / step) * step;
  if (r.y1 - r.y0 < step) r.y1 = r.y0 + step;
  return r;
}

HistoryPainter::HistoryPainter(int leftMarginPercent) : frame_(leftMarginPercent) {}

QRectF HistoryPainter::PlotArea(QSize size, const HistorySeries& series) {
  return frame_.PlotArea(size, HistoryRanges(series));
}

void HistoryPainter::Paint(QPainter& p, QSize size, const HistorySeries& series, QRgb color, qreal ratio) {
  const GraphRanges ranges = HistoryRanges(series);
  // The frame and the time axis; the data is painted over them.
  frame_.Paint(p, size, GraphSeries{}, GraphLook{}, ranges, ratio);
  PlotMapping m;
  m.area = frame_.PlotArea(size, ranges);
  m.xMin = ranges.x0;
  m.xMax = ranges.x1;
  m.yMin = ranges.y0;
  m.yMax = ranges.y1;
  if (m.area.isEmpty() || series.Empty()) return;

  p.save();
  p.setClipRect(m.area.adjusted(-1, -1, 1, 1));
  p.setRenderHint(QPainter::Antialiasing, true);
  const QColor line = QColor::fromRgba(color);
  QColor band = line;
  band.setAlpha(kBandAlpha);

  for (const auto& [begin, end] : Runs(series.bands)) {
    // The band: along the highest values, back along the lowest; each
    // bucket spans its own time.
    QPolygonF outline;
    for (size_t i = begin; i < end; ++i) {
      const BandPoint& b = series.bands[i];
      outline << QPointF(m.ToX(b.startMs), m.ToY(b.max)) << QPointF(m.ToX(b.endMs), m.ToY(b.max));
    }
    for (size_t i = end; i-- > begin;) {
      const BandPoint& b = series.bands[i];
      outline << QPointF(m.ToX(b.endMs), m.ToY(b.min)) << QPointF(m.ToX(b.startMs), m.ToY(b.min));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    p.drawPolygon(outline);
    // The mean through the middle of each bucket.
    p.setPen(QPen(line, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (end - begin == 1) {
      const BandPoint& b = series.bands[begin];
      p.drawLine(QPointF(m.ToX(b.startMs), m.ToY(b.mean)), QPointF(m.ToX(b.endMs), m.ToY(b.mean)));
      continue;
    }
    QPolygonF mean;
    for (size_t i = begin; i < end; ++i) {
      const BandPoint& b = series.bands[i];
      mean << QPointF(m.ToX((b.startMs + b.endMs) / 2), m.ToY(b.mean));
    }
    p.drawPolyline(mean);
  }

  if (!series.rawValues.empty()) {
    p.setPen(QPen(line, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const std::vector<bool> breaks = measurement::LineBreaks(series.rawTimes, 0);
    for (const TraceRun& run : BuildTrace(series.rawTimes, series.rawValues, m, false, breaks)) {
      if (run.points.size() == 1) {
        p.setPen(QPen(line, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawPoint(run.points.front());
        p.setPen(QPen(line, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      } else {
        p.drawPolyline(run.points.data(), static_cast<int>(run.points.size()));
      }
    }
  }
  p.restore();
}

QImage HistoryPainter::Render(QSize size, const HistorySeries& series, QRgb color) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  Paint(p, size, series, color);
  p.end();
  return image;
}

}  // namespace kestrova::station::pictures
