// What the general settings window changes on one of the two graphs.
#pragma once

#include <QColor>
#include <QString>

namespace kestrova::settings {

class GraphTarget {
 public:
  virtual ~GraphTarget() = default;
  virtual int pointCount() const = 0;
  virtual void recolor(const QColor& c) = 0;  // every point already drawn
  virtual void setLineWidth(int px) = 0;
  virtual void setStairs(bool on) = 0;
  virtual void setDots(bool on) = 0;          // 4 x 4 circles
  virtual void setTitleLine(const QString& text) = 0;
  virtual void setFooterLine(const QString& text) = 0;
  // The vertical axis from the smallest value - 1 to the largest + 1;
  // nothing without points.
  virtual void applyAutomaticScale() = 0;
  // The fixed limits, only when bottom < top; the minimum is set first and
  // a step the axis refuses ends the change.
  virtual void applyFixedLimits(int bottom, int top) = 0;
};

}  // namespace kestrova::settings
