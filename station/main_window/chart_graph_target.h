// The general settings window's view of one of the main window's graphs.
#pragma once

#include "station/charts/graph_setup.h"
#include "settings/window/graph_target.h"
#include "station/charts/station_chart.h"

namespace kestrova::station {

class ChartGraphTarget : public settings::GraphTarget {
 public:
  explicit ChartGraphTarget(charts::StationChart& chart) : chart_(chart) {}

  int pointCount() const override { return chart_.count(); }
  void recolor(const QColor& c) override { charts::ApplyGraphColor(chart_, c); }
  void setLineWidth(int px) override { chart_.setLineWidth(px); }
  void setStairs(bool on) override { chart_.setStairs(on); }
  void setDots(bool on) override {
    chart_.setMarkersVisible(on);
    chart_.setMarkerSize(4, 4);
  }
  void setTitleLine(const QString& text) override { chart_.setTitleText(text); }
  void setFooterLine(const QString& text) override { chart_.setFooterText(text); }
  void applyAutomaticScale() override { charts::ApplyAutomaticScale(chart_); }
  void applyFixedLimits(int bottom, int top) override { charts::ApplyFixedLimits(chart_, bottom, top); }

 private:
  charts::StationChart& chart_;
};

}  // namespace kestrova::station
