// What the general settings window changes on one of the two graphs.
#pragma once

#include <QColor>
#include <QString>

namespace kestrova::settings {

class GraphTarget {
 public:
  virtual ~GraphTarget() = default;
  virtual int pointCount() const = 0;
  virtual double minValue() const = 0;
  virtual double maxValue() const = 0;
  // Both refuse a change that would put the minimum above the current
  // maximum (or the maximum below the minimum) and then return false.
  virtual bool setAxisMinimum(double v) = 0;
  virtual bool setAxisMaximum(double v) = 0;
  virtual void recolor(const QColor& c) = 0;  // every point already drawn
  virtual void setLineWidth(int px) = 0;
  virtual void setStairs(bool on) = 0;
  virtual void setDots(bool on) = 0;          // 4 x 4 circles
  virtual void setTitleLine(const QString& text) = 0;
  virtual void setFooterLine(const QString& text) = 0;
};

// Minimum first, then maximum; a refused step ends the change.
inline void SetAxisRange(GraphTarget& g, double minimum, double maximum) {
  if (g.setAxisMinimum(minimum)) g.setAxisMaximum(maximum);
}

// The automatic scale: smallest value - 1 to largest + 1. Nothing without points.
inline void ApplyAutomaticScale(GraphTarget& g) {
  if (g.pointCount() > 0) SetAxisRange(g, g.minValue() - 1, g.maxValue() + 1);
}

// Fixed limits apply only when bottom < top.
inline void ApplyFixedScale(GraphTarget& g, int bottom, int top) {
  if (bottom < top) SetAxisRange(g, bottom, top);
}

}  // namespace kestrova::settings
