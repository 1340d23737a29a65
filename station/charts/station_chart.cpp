#include "station/charts/station_chart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

#include "station/pictures/chart_trace.h"

namespace kestrova::station::charts {

namespace {

constexpr int kDragThreshold = 4;

QFont LabelFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                    QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  font.setBold(true);
  return font;
}

pictures::PlotMapping MappingOf(const QRectF& area, const pictures::GraphRanges& r) {
  pictures::PlotMapping m;
  m.area = area;
  m.xMin = r.x0;
  m.xMax = r.x1;
  m.yMin = r.y0;
  m.yMax = r.y1;
  if (m.yMax - m.yMin < 1e-9) {
    m.yMin -= 0.5;
    m.yMax += 0.5;
  }
  return m;
}

}  // namespace

StationChart::StationChart(GraphModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      painter_(model.LeftMarginPercent()),
      valueLabel_(new QLabel(this)),
      trendArrow_(new QLabel(this)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  valueLabel_->setFont(LabelFont());
  QPalette red = valueLabel_->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  valueLabel_->setPalette(red);
  valueLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  valueLabel_->move(24, 1);
  valueLabel_->setObjectName(QStringLiteral("valueLabel"));
  trendArrow_->setGeometry(0, 0, 15, 15);
  trendArrow_->setAttribute(Qt::WA_TranslucentBackground);
  trendArrow_->setAttribute(Qt::WA_TransparentForMouseEvents);
  trendArrow_->setObjectName(QStringLiteral("trendArrow"));
  resize(pictures::kGraphSize);
  connect(&model_, &GraphModel::changed, this, qOverload<>(&QWidget::update));
  connect(&model_, &GraphModel::prepared, this, &StationChart::UndoZoom);
}

StationChart::~StationChart() = default;

void StationChart::SyncTexts() {
  painter_.SetTitle(model_.Title());
  painter_.SetFooter(model_.Footer());
}

pictures::GraphRanges StationChart::ShownRanges() const { return zoom_ ? *zoom_ : model_.FullRanges(); }

void StationChart::ZoomTo(double xMin, double xMax, double yMin, double yMax) {
  if (!(xMin < xMax) || !(yMin < yMax)) return;
  zoom_ = pictures::GraphRanges{xMin, xMax, yMin, yMax, true};
  update();
}

void StationChart::UndoZoom() {
  if (!zoom_) return;
  zoom_.reset();
  update();
}

QRectF StationChart::PlotArea() {
  SyncTexts();
  return painter_.PlotArea(size(), ShownRanges());
}

void StationChart::paintEvent(QPaintEvent*) {
  SyncTexts();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  painter_.Paint(p, size(), model_.Series(), model_.Look(), ShownRanges(), devicePixelRatioF());
}

QImage StationChart::RenderImage() {
  SyncTexts();
  return painter_.Render(size(), model_.Series(), model_.Look(), ShownRanges());
}

// ------------------------------------------------------------------ mouse

void StationChart::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (drag_ == Drag::None && PlotArea().contains(pos)) {
    if (event->button() == Qt::LeftButton) {
      drag_ = Drag::Zoom;
      dragStart_ = pos;
      if (!rubberBand_) rubberBand_ = new QRubberBand(QRubberBand::Rectangle, this);
      rubberBand_->setGeometry(QRect(pos, QSize()));
      rubberBand_->show();
      event->accept();
      return;
    }
    if (event->button() == Qt::RightButton) {
      drag_ = Drag::Pan;
      dragStart_ = pos;
      dragRanges_ = ShownRanges();
      event->accept();
      return;
    }
  }
  QWidget::mousePressEvent(event);
}

void StationChart::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (drag_ == Drag::Zoom) {
    rubberBand_->setGeometry(QRect(dragStart_, pos).normalized());
    event->accept();
    return;
  }
  if (drag_ == Drag::Pan) {
    const QRectF area = PlotArea();
    if (area.width() > 0 && area.height() > 0) {
      const double dx = (pos.x() - dragStart_.x()) / area.width() * (dragRanges_.x1 - dragRanges_.x0);
      const double dy = (pos.y() - dragStart_.y()) / area.height() * (dragRanges_.y1 - dragRanges_.y0);
      ZoomTo(dragRanges_.x0 - dx, dragRanges_.x1 - dx, dragRanges_.y0 + dy, dragRanges_.y1 + dy);
    }
    event->accept();
    return;
  }
  QWidget::mouseMoveEvent(event);
}

void StationChart::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (drag_ == Drag::Zoom && event->button() == Qt::LeftButton) {
    drag_ = Drag::None;
    rubberBand_->hide();
    const QPoint d = pos - dragStart_;
    if (d.x() > kDragThreshold && d.y() > kDragThreshold) {
      const pictures::PlotMapping m = MappingOf(PlotArea(), ShownRanges());
      const QRectF box = QRectF(dragStart_, pos).normalized().intersected(m.area);
      if (!box.isEmpty()) ZoomTo(m.FromX(box.left()), m.FromX(box.right()), m.FromY(box.bottom()), m.FromY(box.top()));
    } else if (d.x() < -kDragThreshold && d.y() < -kDragThreshold) {
      // Dragging back towards the upper left undoes the zoom.
      UndoZoom();
    }
    event->accept();
    return;
  }
  if (drag_ == Drag::Pan && event->button() == Qt::RightButton) {
    drag_ = Drag::None;
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void StationChart::mouseDoubleClickEvent(QMouseEvent* event) {
  UndoZoom();
  event->accept();
}

StationChart* MakePressureChart(GraphModel& model, QWidget* parent) {
  auto* chart = new StationChart(model, parent);
  chart->setObjectName(QStringLiteral("Chart1"));
  chart->setGeometry(0, 0, 600, 300);
  return chart;
}

StationChart* MakeTemperatureChart(GraphModel& model, QWidget* parent) {
  auto* chart = new StationChart(model, parent);
  chart->setObjectName(QStringLiteral("Chart2"));
  chart->setGeometry(0, 300, 600, 300);
  return chart;
}

}  // namespace kestrova::station::charts
