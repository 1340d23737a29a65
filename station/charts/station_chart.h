// A day graph on the screen: a view of one graph model of the station's core,
// drawn by the graph painter, with the value label and trend arrow on top.
//
// The user can zoom with the mouse (drag a rectangle down and to the right
// with the left button; drag up and to the left, or double-click, to undo),
// and move the view with the right button. While zoomed, new points and axis
// changes do not disturb the view; undoing the zoom shows the axes as the
// program last set them. The zoom is the view's own: pictures are drawn
// from the model.
#pragma once

#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QWidget>
#include <optional>

#include "station/core/graph_model.h"
#include "station/pictures/graph_painter.h"

class QRubberBand;

namespace kestrova::station::charts {

class StationChart : public QWidget {
  Q_OBJECT
 public:
  explicit StationChart(GraphModel& model, QWidget* parent = nullptr);
  ~StationChart() override;

  GraphModel& Model() { return model_; }

  // --- zoom ---------------------------------------------------------------
  bool IsZoomed() const { return zoom_.has_value(); }
  // Show only the given value ranges (x in msecs since the epoch).
  void ZoomTo(double xMin, double xMax, double yMin, double yMax);
  // Back to the whole series and the program's vertical axis.
  void UndoZoom();
  // The ranges the plot area shows at this moment.
  pictures::GraphRanges ShownRanges() const;
  // The plot area inside the widget, in pixels.
  QRectF PlotArea();

  // --- what sits on top of the graph ----------------------------------------
  // The value label (red, bold, 8 pt, at 24, 1) and the 15 x 15 trend arrow at 0, 0.
  QLabel* ValueLabel() const { return valueLabel_; }
  QLabel* TrendArrow() const { return trendArrow_; }

  // The graph as it is on screen (zoom included), at the widget's size, on
  // white; without the value label and arrow.
  QImage RenderImage();

  QSize sizeHint() const override { return pictures::kGraphSize; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void SyncTexts();

  GraphModel& model_;
  pictures::GraphPainter painter_;
  QLabel* valueLabel_;
  QLabel* trendArrow_;
  QRubberBand* rubberBand_ = nullptr;
  std::optional<pictures::GraphRanges> zoom_;

  enum class Drag { None, Zoom, Pan };
  Drag drag_ = Drag::None;
  QPoint dragStart_;
  pictures::GraphRanges dragRanges_{};
};

// The two graphs as the main window shows them: `Chart1` of the pressure
// graph at 0, 0 and `Chart2` of the temperature graph at 0, 300, 600 x 300.
StationChart* MakePressureChart(GraphModel& model, QWidget* parent = nullptr);
StationChart* MakeTemperatureChart(GraphModel& model, QWidget* parent = nullptr);

}  // namespace kestrova::station::charts
