#include "station/core/graph_model.h"

#include <algorithm>
#include <cmath>

#include "platform/format/text_format.h"

namespace kestrova::station {

GraphModel::GraphModel(const DayRecord& record, Quantity quantity, QObject* parent)
    : QObject(parent), record_(record), quantity_(quantity) {
  if (quantity == Quantity::Pressure) {
    title_ = QStringLiteral("Barometric Pressure (hPa.)");
    SetDesignRange(600, 1200);
  } else {
    title_ = QStringLiteral("Sensor Temperature (\u00B0C.)");
    SetDesignRange(-50, 80);
  }
  footer_ = QStringLiteral("03-02-2012");
  first_ = record.Count();
  counted_ = 0;
  connect(&record, &DayRecord::added, this, &GraphModel::Follow);
  connect(&record, &DayRecord::cleared, this, [this] {
    first_ = 0;
    Restart();
  });
}

pictures::GraphSeries GraphModel::Series() const {
  pictures::GraphSeries s;
  const auto first = static_cast<size_t>(first_);
  s.times = record_.TimesMsecs().subspan(first);
  s.values = (quantity_ == Quantity::Pressure ? record_.Pressures() : record_.Temperatures()).subspan(first);
  s.minValue = minValue_;
  s.maxValue = maxValue_;
  s.minTime = minTime_;
  s.maxTime = maxTime_;
  return s;
}

void GraphModel::Follow() {
  const std::span<const double> times = record_.TimesMsecs();
  const std::span<const double> values = quantity_ == Quantity::Pressure ? record_.Pressures() : record_.Temperatures();
  for (int i = first_ + counted_; i < record_.Count(); ++i, ++counted_) {
    const double v = values[static_cast<size_t>(i)];
    const double t = times[static_cast<size_t>(i)];
    if (counted_ == 0) {
      minValue_ = maxValue_ = v;
      minTime_ = maxTime_ = t;
    } else {
      minValue_ = std::min(minValue_, v);
      maxValue_ = std::max(maxValue_, v);
      minTime_ = std::min(minTime_, t);
      maxTime_ = std::max(maxTime_, t);
    }
  }
  emit changed();
}

void GraphModel::Restart() {
  counted_ = 0;
  minValue_ = maxValue_ = 0;
  minTime_ = maxTime_ = 0;
  emit changed();
}

void GraphModel::SetTitle(const QString& title) {
  if (title_ == title) return;
  title_ = title;
  emit changed();
}

void GraphModel::SetFooter(const QString& footer) {
  if (footer_ == footer) return;
  footer_ = footer;
  emit changed();
}

void GraphModel::SetColor(QRgb color) {
  if (look_.color == color) return;
  look_.color = color;
  emit changed();
}

void GraphModel::SetLineWidth(int pixels) {
  pixels = std::max(1, pixels);
  if (look_.lineWidth == pixels) return;
  look_.lineWidth = pixels;
  emit changed();
}

void GraphModel::SetStairs(bool on) {
  if (look_.stairs == on) return;
  look_.stairs = on;
  emit changed();
}

void GraphModel::SetDots(bool on) {
  look_.markerSize = QSize(4, 4);
  if (look_.markers == on) return;
  look_.markers = on;
  emit changed();
}

void GraphModel::SetIntervalMsecs(double interval) {
  if (look_.intervalMsecs == interval) return;
  look_.intervalMsecs = interval;
  emit changed();
}

void GraphModel::SetDesignRange(double minimum, double maximum) {
  if (!(minimum <= maximum)) return;
  axisMin_ = minimum;
  axisMax_ = maximum;
  emit changed();
}

bool GraphModel::SetAxisMinimum(double minimum) {
  if (std::isnan(minimum) || minimum > axisMax_) return false;
  if (axisMin_ == minimum) return true;
  axisMin_ = minimum;
  emit changed();
  return true;
}

bool GraphModel::SetAxisMaximum(double maximum) {
  if (std::isnan(maximum) || maximum < axisMin_) return false;
  if (axisMax_ == maximum) return true;
  axisMax_ = maximum;
  emit changed();
  return true;
}

bool GraphModel::ApplyAxisRange(double minimum, double maximum) {
  if (!SetAxisMinimum(minimum)) return false;
  return SetAxisMaximum(maximum);
}

bool GraphModel::ApplyFixedLimits(int bottom, int top) {
  if (!(bottom < top)) return false;
  return ApplyAxisRange(bottom, top);
}

bool GraphModel::ApplyAutomaticScale() {
  if (Count() == 0) return false;
  const double low = minValue_ - 1;
  const double high = maxValue_ + 1;
  // Minimum first, as every axis change; when the data lies wholly above
  // the current maximum the minimum would be refused, so the maximum goes
  // first then.
  if (low > axisMax_) return SetAxisMaximum(high) && SetAxisMinimum(low);
  return SetAxisMinimum(low) && SetAxisMaximum(high);
}

pictures::GraphRanges GraphModel::FullRanges() const { return pictures::FullRanges(Series(), axisMin_, axisMax_); }

void GraphModel::Prepare(const QDate& day, const QString& dateText, int bottom, int top, const QLocale& locale) {
  first_ = record_.Count();
  footer_ = platform::DateLineText(dateText, day, locale);
  const bool pressure = quantity_ == Quantity::Pressure;
  if (bottom < top) {
    ApplyAxisRange(bottom, top);
  } else {
    ApplyAxisRange(pressure ? kPressureDefaultMinimum : kTemperatureDefaultMinimum,
                   pressure ? kPressureDefaultMaximum : kTemperatureDefaultMaximum);
  }
  Restart();
  emit prepared();
}

void GraphModel::CopyLook(const GraphModel& other) {
  title_ = other.title_;
  footer_ = other.footer_;
  look_ = other.look_;
  axisMin_ = other.axisMin_;
  axisMax_ = other.axisMax_;
  emit changed();
}

}  // namespace kestrova::station
