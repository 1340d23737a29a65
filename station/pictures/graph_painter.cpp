#include "station/pictures/graph_painter.h"

#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "measurement/gap_rule.h"
#include "station/pictures/chart_trace.h"

namespace kestrova::station::pictures {

namespace {

constexpr double kSingleSpan = 60'000.0;  // one point: a minute around it
constexpr int kMaxTimeTicks = 7;
constexpr int kMaxValueTicks = 8;

QFont ChartFont(int points, bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                    QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(points);
  font.setBold(bold);
  return font;
}

// The value axis as it is shown: a flat range cannot be drawn, so a unit
// around it is shown instead.
std::pair<double, double> ShownValueRange(double y0, double y1) {
  if (y1 - y0 < 1e-9) return {y0 - 0.5, y1 + 0.5};
  return {y0, y1};
}

}  // namespace

GraphRanges FullRanges(const GraphSeries& series, double axisMinimum, double axisMaximum) {
  GraphRanges r{0, 1, axisMinimum, axisMaximum};
  if (!series.Empty()) {
    r.x0 = series.minTime;
    r.x1 = series.maxTime;
    if (r.x1 - r.x0 < 1.0) {
      r.x0 -= kSingleSpan / 2;
      r.x1 += kSingleSpan / 2;
    }
  }
  return r;
}

// The chart that draws the frame, in a scene of its own, and the picture of
// the frame as last drawn.
struct GraphPainter::Frame {
  explicit Frame(int leftMarginPercent);

  QGraphicsScene scene;
  QChart* chart;  // owned by the scene
  QValueAxis* axisX;
  QValueAxis* axisY;
  QLineSeries* anchor;
  QGraphicsSimpleTextItem* footer;
  int leftMarginPercent;

  QSize laidOutSize;
  double axisShownY0 = 1, axisShownY1 = 0;
  // A pixmap: on the screen it is drawn as it is, without a conversion.
  QPixmap picture;
  bool dirty = true;
};

GraphPainter::Frame::Frame(int leftMargin)
    : chart(new QChart),
      axisX(new QValueAxis),
      axisY(new QValueAxis),
      anchor(new QLineSeries),
      footer(nullptr),
      leftMarginPercent(leftMargin) {
  // White panel and back wall, flat, no legend.
  chart->legend()->hide();
  chart->setDropShadowEnabled(false);
  chart->setBackgroundRoundness(0);
  chart->setBackgroundBrush(Qt::white);
  chart->setBackgroundPen(Qt::NoPen);
  chart->setPlotAreaBackgroundBrush(Qt::white);
  chart->setPlotAreaBackgroundPen(QPen(QColor(0x80, 0x80, 0x80), 1));
  chart->setPlotAreaBackgroundVisible(true);
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->layout()->setContentsMargins(0, 0, 0, 0);
  chart->setLocalizeNumbers(true);
  QLocale numbers = QLocale::system();
  numbers.setNumberOptions(QLocale::OmitGroupSeparator);
  chart->setLocale(numbers);
  chart->setTitleFont(ChartFont(10, true));
  chart->setTitleBrush(QColor(0x10, 0x20, 0x40));

  const QPen axisLine(QColor(0x40, 0x40, 0x40), 1);
  const QPen grid(QColor(0xd8, 0xd8, 0xd8), 1, Qt::DotLine);
  for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(axisX), static_cast<QAbstractAxis*>(axisY)}) {
    axis->setLabelsFont(ChartFont(8, false));
    axis->setLabelsColor(QColor(0x20, 0x20, 0x20));
    axis->setLinePen(axisLine);
    axis->setGridLinePen(grid);
    axis->setGridLineVisible(true);
    axis->setMinorGridLineVisible(false);
    axis->setShadesVisible(false);
    axis->setTitleVisible(false);
  }
  // The time axis: Qt Charts keeps a fixed 0..1 axis with invisible labels
  // so that the layout leaves room below the plot; grid and labels are
  // painted with the line.
  axisX->setRange(0, 1);
  axisX->setTickCount(2);
  axisX->setLabelFormat(QStringLiteral("%.0f"));
  axisX->setLabelsBrush(Qt::transparent);
  axisX->setGridLineVisible(false);
  axisY->setTickType(QValueAxis::TicksDynamic);
  axisY->setMinorTickCount(0);
  chart->addAxis(axisX, Qt::AlignBottom);
  chart->addAxis(axisY, Qt::AlignLeft);
  // The axes need a series to be laid out; the line itself is painted on top.
  anchor->setPen(Qt::NoPen);
  chart->addSeries(anchor);
  anchor->attachAxis(axisX);
  anchor->attachAxis(axisY);

  footer = new QGraphicsSimpleTextItem(chart);
  footer->setFont(ChartFont(8, true));
  footer->setBrush(Qt::black);
  scene.addItem(chart);
}

GraphPainter::GraphPainter(int leftMarginPercent) : frame_(std::make_unique<Frame>(leftMarginPercent)) {}

GraphPainter::~GraphPainter() = default;

void GraphPainter::SetTitle(const QString& title) {
  if (frame_->chart->title() == title) return;
  frame_->chart->setTitle(title);
  frame_->dirty = true;
}

QString GraphPainter::Title() const { return frame_->chart->title(); }

void GraphPainter::SetFooter(const QString& footer) {
  if (frame_->footer->text() == footer) return;
  frame_->footer->setText(footer);
  frame_->laidOutSize = {};
  frame_->dirty = true;
}

QString GraphPainter::Footer() const { return frame_->footer->text(); }

void GraphPainter::Layout(QSize size, const GraphRanges& ranges) {
  Frame& f = *frame_;
  if (f.laidOutSize != size) {
    // Margins in percent of the panel: top 1, right 1, bottom 1, left as
    // designed; the date line sits in the bottom margin.
    const int top = qRound(size.height() * 0.01);
    const int right = qRound(size.width() * 0.01);
    const int bottom = qRound(size.height() * 0.01);
    const int left = qRound(size.width() * f.leftMarginPercent / 100.0);
    const int footerHeight = f.footer->text().isEmpty() ? 0 : qCeil(f.footer->boundingRect().height()) + 1;
    f.chart->setMargins(QMargins(left, top, right, bottom + footerHeight));
    f.chart->resize(size);
    const QRectF text = f.footer->boundingRect();
    f.footer->setPos(std::round((size.width() - text.width()) / 2.0),
                     std::round(size.height() - size.height() * 0.01 - text.height()));
    f.chart->layout()->activate();
    f.laidOutSize = size;
    f.dirty = true;
  }
  // The value axis is part of the kept frame: touch it only when it changes.
  const auto [y0, y1] = ShownValueRange(ranges.y0, ranges.y1);
  if (y0 != f.axisShownY0 || y1 != f.axisShownY1) {
    f.axisShownY0 = y0;
    f.axisShownY1 = y1;
    const double step = NiceStep(y1 - y0, kMaxValueTicks);
    f.axisY->setTickAnchor(std::floor(y0 / step) * step);
    f.axisY->setTickInterval(step);
    f.axisY->setLabelFormat(QStringLiteral("%.%1f").arg(StepDecimals(step)));
    f.axisY->setRange(y0, y1);
    f.chart->layout()->activate();
    f.dirty = true;
  }
}

QRectF GraphPainter::PlotArea(QSize size, const GraphRanges& ranges) {
  Layout(size, ranges);
  return frame_->chart->plotArea();
}

namespace {

PlotMapping MappingOf(const QRectF& area, const GraphRanges& r) {
  PlotMapping m;
  m.area = area;
  m.xMin = r.x0;
  m.xMax = r.x1;
  std::tie(m.yMin, m.yMax) = ShownValueRange(r.y0, r.y1);
  return m;
}

}  // namespace

void GraphPainter::PaintSeries(QPainter& p, const GraphSeries& series, const GraphLook& look,
                               const GraphRanges& ranges) const {
  if (series.Empty()) return;
  const PlotMapping m = MappingOf(frame_->chart->plotArea(), ranges);
  if (m.area.isEmpty()) return;
  p.save();
  p.setClipRect(m.area.adjusted(-1, -1, 1, 1));
  p.setRenderHint(QPainter::Antialiasing, true);

  const QColor color = QColor::fromRgba(look.color);
  const int width = std::max(1, look.lineWidth);
  p.setPen(QPen(color, width, Qt::SolidLine, width > 1 ? Qt::RoundCap : Qt::FlatCap, Qt::RoundJoin));
  const std::vector<bool> breaks = measurement::LineBreaks(series.times, look.intervalMsecs);
  for (const TraceRun& run : BuildTrace(series.times, series.values, m, look.stairs, breaks)) {
    if (run.points.size() == 1) {
      p.drawPoint(run.points.front());
    } else {
      p.drawPolyline(run.points.data(), static_cast<int>(run.points.size()));
    }
  }

  if (look.markers) {
    const QSize size(std::max(1, look.markerSize.width()), std::max(1, look.markerSize.height()));
    const QSizeF s(size);
    const int margin = std::max(size.width(), size.height());
    p.setBrush(color);
    p.setPen(QPen(color.darker(160), 0.8));
    for (const QPoint& spot : MarkerSpots(series.times, series.values, m, margin)) {
      p.drawEllipse(QRectF(spot.x() + 0.5 - s.width() / 2.0, spot.y() + 0.5 - s.height() / 2.0, s.width(), s.height()));
    }
  }
  p.restore();
}

void GraphPainter::SetLocale(const QLocale& locale) {
  if (locale == locale_) return;
  locale_ = locale;
  tickedX1_ = tickedX0_ - 1;  // the ticks are labelled anew
}

void GraphPainter::PaintTimeAxis(QPainter& p, QSize size, const GraphSeries& series, const GraphRanges& ranges) {
  const bool labelled = !series.Empty() || ranges.zoomed;
  if (ranges.x0 != tickedX0_ || ranges.x1 != tickedX1_ || labelled == tickedEmpty_) {
    tickedX0_ = ranges.x0;
    tickedX1_ = ranges.x1;
    tickedEmpty_ = !labelled;
    timeTicks_.clear();
    if (labelled) timeTicks_ = TimeTicks(ranges.x0, ranges.x1, kMaxTimeTicks, locale_);
  }
  const PlotMapping m = MappingOf(frame_->chart->plotArea(), ranges);
  if (m.area.isEmpty() || timeTicks_.empty()) return;
  const QFont font = frame_->axisX->labelsFont();
  const QFontMetricsF metrics(font);
  const double panel = size.width();
  const double labelTop = m.area.bottom() + 6;
  p.save();
  p.setFont(font);
  for (const TimeTick& t : timeTicks_) {
    const double x = std::round(m.ToX(t.msecs)) + 0.5;
    if (x < m.area.left() - 0.5 || x > m.area.right() + 0.5) continue;
    // Grid line across the plot and a tick mark below the axis.
    p.setPen(frame_->axisY->gridLinePen());
    p.drawLine(QPointF(x, m.area.top()), QPointF(x, m.area.bottom()));
    p.setPen(frame_->axisY->linePen());
    p.drawLine(QPointF(x, m.area.bottom()), QPointF(x, m.area.bottom() + 4));
    // A label that the panel's edge would cut is left out.
    const double half = metrics.horizontalAdvance(t.label) / 2.0;
    if (x - half < 0 || x + half > panel - 1) continue;
    p.setPen(frame_->axisY->labelsColor());
    p.drawText(QRectF(x - half - 2, labelTop, 2 * half + 4, metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
               t.label);
  }
  p.restore();
}

void GraphPainter::Paint(QPainter& p, QSize size, const GraphSeries& series, const GraphLook& look,
                         const GraphRanges& ranges, qreal ratio) {
  Layout(size, ranges);
  Frame& f = *frame_;
  const QSize pixels = (QSizeF(size) * ratio).toSize();
  if (f.dirty || f.picture.size() != pixels) {
    // Draw the chart's frame once; it is kept until something in it changes.
    f.picture = QPixmap(pixels);
    f.picture.setDevicePixelRatio(ratio);
    f.picture.fill(Qt::white);
    QPainter fp(&f.picture);
    fp.setRenderHint(QPainter::Antialiasing, true);
    fp.setRenderHint(QPainter::TextAntialiasing, true);
    const QRectF whole(QPointF(0, 0), QSizeF(size));
    f.scene.render(&fp, whole, whole, Qt::IgnoreAspectRatio);
    fp.end();
    f.dirty = false;
  }
  p.drawPixmap(QPointF(0, 0), f.picture);
  PaintTimeAxis(p, size, series, ranges);
  PaintSeries(p, series, look, ranges);
}

QImage GraphPainter::Render(QSize size, const GraphSeries& series, const GraphLook& look, const GraphRanges& ranges) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  Paint(p, size, series, look, ranges);
  p.end();
  return image;
}

}  // namespace kestrova::station::pictures
