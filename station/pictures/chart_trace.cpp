#include "station/pictures/chart_trace.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrova::station::pictures {

double PlotMapping::FromX(double px) const {
  return area.width() != 0 ? xMin + (px - area.left()) / area.width() * (xMax - xMin) : xMin;
}

double PlotMapping::FromY(double py) const {
  return area.height() != 0 ? yMin + (area.bottom() - py) / area.height() * (yMax - yMin) : yMin;
}

namespace {

// Collects the vertices of one run and keeps, for each pixel column, the
// first, lowest, highest and last of them, in the order they came.
class ColumnReducer {
 public:
  ColumnReducer(std::vector<QPointF>& out, double left, double right)
      : out_(out), left_(std::floor(left) - 1), right_(std::ceil(right) + 1) {}

  void Add(QPointF p) {
    // Everything beyond the area's edges shares one column per side; the
    // first and last of them keep their true place, so the line that
    // leaves or enters the area keeps its slope.
    double column = std::floor(p.x());
    column = std::clamp(column, left_, right_);
    if (count_ == 0 || column != column_) {
      Flush();
      column_ = column;
      first_ = low_ = high_ = last_ = p;
      lowIndex_ = highIndex_ = 0;
      count_ = 1;
      return;
    }
    if (p.y() < low_.y()) {
      low_ = p;
      lowIndex_ = count_;
    }
    if (p.y() > high_.y()) {
      high_ = p;
      highIndex_ = count_;
    }
    last_ = p;
    ++count_;
  }

  void Flush() {
    if (count_ == 0) return;
    out_.push_back(first_);
    if (count_ > 1) {
      // Low and high in the order they occurred, skipping ends they coincide with.
      const bool lowFirst = lowIndex_ <= highIndex_;
      const QPointF a = lowFirst ? low_ : high_;
      const QPointF b = lowFirst ? high_ : low_;
      const int ai = lowFirst ? lowIndex_ : highIndex_;
      const int bi = lowFirst ? highIndex_ : lowIndex_;
      if (ai != 0 && ai != count_ - 1) out_.push_back(a);
      if (bi != 0 && bi != count_ - 1 && bi != ai) out_.push_back(b);
      out_.push_back(last_);
    }
    count_ = 0;
  }

 private:
  std::vector<QPointF>& out_;
  double left_, right_;
  double column_ = 0;
  QPointF first_, low_, high_, last_;
  int lowIndex_ = 0, highIndex_ = 0;
  int count_ = 0;
};

}  // namespace

std::vector<TraceRun> BuildTrace(std::span<const double> times, std::span<const double> values,
                                 const PlotMapping& mapping, bool stairs, const std::vector<bool>& breaks) {
  std::vector<TraceRun> runs;
  const size_t n = std::min(times.size(), values.size());
  if (n == 0) return runs;

  const double left = mapping.area.left();
  const double right = mapping.area.right();
  size_t start = 0;
  while (start < n) {
    // A run: the points from `start` up to the next gap in time.
    size_t end = start + 1;
    while (end < n && !(end < breaks.size() && breaks[end])) ++end;

    TraceRun run;
    ColumnReducer reducer(run.points, left, right);
    double previousY = 0;
    for (size_t i = start; i < end; ++i) {
      const QPointF p(mapping.ToX(times[i]), mapping.ToY(values[i]));
      if (stairs && i > start) reducer.Add(QPointF(p.x(), previousY));
      reducer.Add(p);
      previousY = p.y();
    }
    reducer.Flush();
    runs.push_back(std::move(run));
    start = end;
  }
  return runs;
}

size_t TraceVertexCount(const std::vector<TraceRun>& runs) {
  size_t total = 0;
  for (const TraceRun& r : runs) total += r.points.size();
  return total;
}

std::vector<QPoint> MarkerSpots(std::span<const double> times, std::span<const double> values,
                                const PlotMapping& mapping, int margin) {
  std::vector<QPoint> spots;
  const size_t n = std::min(times.size(), values.size());
  const QRect box = mapping.area.toAlignedRect().adjusted(-margin, -margin, margin, margin);
  if (n == 0 || box.isEmpty()) return spots;
  const int w = box.width();
  const int h = box.height();
  std::vector<bool> taken(static_cast<size_t>(w) * static_cast<size_t>(h), false);
  for (size_t i = 0; i < n; ++i) {
    const double x = mapping.ToX(times[i]);
    const double y = mapping.ToY(values[i]);
    if (!(x >= box.left() && x < box.left() + w && y >= box.top() && y < box.top() + h)) continue;
    const int cx = static_cast<int>(x) - box.left();
    const int cy = static_cast<int>(y) - box.top();
    const size_t cell = static_cast<size_t>(cy) * static_cast<size_t>(w) + static_cast<size_t>(cx);
    if (taken[cell]) continue;
    taken[cell] = true;
    spots.push_back(QPoint(cx + box.left(), cy + box.top()));
  }
  return spots;
}

}  // namespace kestrova::station::pictures
