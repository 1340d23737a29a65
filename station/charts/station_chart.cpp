#include "station/charts/station_chart.h"

#include "station/charts/chart_axes.h"
#include "station/charts/chart_trace.h"

#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrova::station::charts {

namespace {

constexpr double kSingleSpan = 60'000.0;  // one point: a minute around it
constexpr int kMaxTimeTicks = 7;
constexpr int kMaxValueTicks = 8;
constexpr int kDragThreshold = 4;

QFont ChartFont(int points, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                          QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

}  // namespace

StationChart::StationChart(int leftMarginPercent, QWidget* parent)
    : QChartView(parent),
      chart_(new QChart),
      axisX_(new QValueAxis),
      axisY_(new QValueAxis),
      anchor_(new QLineSeries),
      footer_(nullptr),
      valueLabel_(new QLabel(this)),
      trendArrow_(new QLabel(this)),
      leftMarginPercent_(leftMarginPercent) {
    setFrameShape(QFrame::NoFrame);
    setRenderHint(QPainter::Antialiasing, true);
    setRubberBand(QChartView::NoRubberBand);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(false);

    // White panel and back wall, flat, no legend.
    chart_->legend()->hide();
    chart_->setDropShadowEnabled(false);
    chart_->setBackgroundRoundness(0);
    chart_->setBackgroundBrush(Qt::white);
    chart_->setBackgroundPen(Qt::NoPen);
    chart_->setPlotAreaBackgroundBrush(Qt::white);
    chart_->setPlotAreaBackgroundPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    chart_->setPlotAreaBackgroundVisible(true);
    chart_->setAnimationOptions(QChart::NoAnimation);
    chart_->layout()->setContentsMargins(0, 0, 0, 0);
    chart_->setLocalizeNumbers(true);
    QLocale numbers = QLocale::system();
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    chart_->setLocale(numbers);
    chart_->setTitleFont(ChartFont(10, true));
    chart_->setTitleBrush(QColor(0x10, 0x20, 0x40));

    const QPen axisLine(QColor(0x40, 0x40, 0x40), 1);
    const QPen grid(QColor(0xd8, 0xd8, 0xd8), 1, Qt::DotLine);
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(axisX_), static_cast<QAbstractAxis*>(axisY_)}) {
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
    axisX_->setRange(0, 1);
    axisX_->setTickCount(2);
    axisX_->setLabelFormat(QStringLiteral("%.0f"));
    axisX_->setLabelsBrush(Qt::transparent);
    axisX_->setGridLineVisible(false);
    axisY_->setTickType(QValueAxis::TicksDynamic);
    axisY_->setMinorTickCount(0);
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);
    // The axes need a series to be laid out; the line itself is painted on top.
    anchor_->setPen(Qt::NoPen);
    chart_->addSeries(anchor_);
    anchor_->attachAxis(axisX_);
    anchor_->attachAxis(axisY_);

    footer_ = new QGraphicsSimpleTextItem(chart_);
    footer_->setFont(ChartFont(8, true));
    footer_->setBrush(Qt::black);

    setChart(chart_);
    connect(chart_->scene(), &QGraphicsScene::changed, this, [this] { invalidateFrame(); });

    QFont labelFont = ChartFont(8, true);
    valueLabel_->setFont(labelFont);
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

    resize(600, 300);
    layoutChart(QSize(600, 300));
    applyRanges();
}

StationChart::~StationChart() = default;

// ---------------------------------------------------------------- series

void StationChart::clear() {
    times_.clear();
    values_.clear();
    colors_.clear();
    minValue_ = maxValue_ = 0;
    minTime_ = maxTime_ = 0;
    invalidateRanges();
}

bool StationChart::addPoint(const QDateTime& time, double value, QColor color) {
    if (!time.isValid()) return false;
    return addPoint(time.toMSecsSinceEpoch(), value, color);
}

bool StationChart::addPoint(qint64 msecs, double value, QColor color) {
    if (!std::isfinite(value)) return false;
    const double t = static_cast<double>(msecs);
    if (values_.empty()) {
        minValue_ = maxValue_ = value;
        minTime_ = maxTime_ = t;
    } else {
        minValue_ = std::min(minValue_, value);
        maxValue_ = std::max(maxValue_, value);
        minTime_ = std::min(minTime_, t);
        maxTime_ = std::max(maxTime_, t);
    }
    times_.push_back(t);
    values_.push_back(value);
    colors_.push_back(color.rgba());
    invalidateRanges();
    return true;
}

double StationChart::value(int index) const {
    return index >= 0 && index < count() ? values_[static_cast<size_t>(index)] : 0.0;
}

QDateTime StationChart::time(int index) const {
    if (index < 0 || index >= count()) return {};
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(times_[static_cast<size_t>(index)]));
}

QColor StationChart::pointColor(int index) const {
    if (index < 0 || index >= count()) return {};
    return QColor::fromRgba(colors_[static_cast<size_t>(index)]);
}

void StationChart::recolorAll(QColor color) {
    std::fill(colors_.begin(), colors_.end(), color.rgba());
    viewport()->update();
}

double StationChart::minValue() const { return minValue_; }
double StationChart::maxValue() const { return maxValue_; }

// ----------------------------------------------------------- vertical axis

void StationChart::setDesignRange(double minimum, double maximum) {
    if (!(minimum <= maximum)) return;
    axisMin_ = minimum;
    axisMax_ = maximum;
    invalidateRanges();
}

bool StationChart::setVerticalMinimum(double minimum) {
    if (std::isnan(minimum) || minimum > axisMax_) return false;
    axisMin_ = minimum;
    invalidateRanges();
    return true;
}

bool StationChart::setVerticalMaximum(double maximum) {
    if (std::isnan(maximum) || maximum < axisMin_) return false;
    axisMax_ = maximum;
    invalidateRanges();
    return true;
}

// ------------------------------------------------------------------ texts

void StationChart::setTitleText(const QString& title) {
    chart_->setTitle(title);
    invalidateFrame();
}

QString StationChart::titleText() const { return chart_->title(); }

void StationChart::setFooterText(const QString& footer) {
    footer_->setText(footer);
    layoutChart(size());
    invalidateFrame();
}

QString StationChart::footerText() const { return footer_->text(); }

// ------------------------------------------------------------------- look

void StationChart::setLineWidth(int pixels) {
    lineWidth_ = std::max(1, pixels);
    viewport()->update();
}

void StationChart::setStairs(bool on) {
    stairs_ = on;
    viewport()->update();
}

void StationChart::setMarkersVisible(bool on) {
    markersVisible_ = on;
    viewport()->update();
}

void StationChart::setMarkerSize(int width, int height) {
    markerSize_ = QSize(std::max(1, width), std::max(1, height));
    viewport()->update();
}

// ------------------------------------------------------------------- zoom

void StationChart::zoomTo(double xMin, double xMax, double yMin, double yMax) {
    if (!(xMin < xMax) || !(yMin < yMax)) return;
    zoom_ = Ranges{xMin, xMax, yMin, yMax};
    invalidateRanges();
}

void StationChart::undoZoom() {
    if (!zoom_) return;
    zoom_.reset();
    invalidateRanges();
}

QRectF StationChart::plotArea() const {
    ensureRanges();
    return chart_->plotArea();
}

// ---------------------------------------------------------------- layout

void StationChart::layoutChart(QSize size) {
    // Margins in percent of the panel: top 1, right 1, bottom 1, left as
    // designed; the date line sits in the bottom margin.
    const int top = qRound(size.height() * 0.01);
    const int right = qRound(size.width() * 0.01);
    const int bottom = qRound(size.height() * 0.01);
    const int left = qRound(size.width() * leftMarginPercent_ / 100.0);
    const int footerHeight =
        footer_->text().isEmpty() ? 0 : qCeil(footer_->boundingRect().height()) + 1;
    chart_->setMargins(QMargins(left, top, right, bottom + footerHeight));
    if (chart_->size() != QSizeF(size)) {
        chart_->resize(size);
        invalidateFrame();
    }
    placeFooter();
    chart_->layout()->activate();
}

void StationChart::placeFooter() {
    const QRectF text = footer_->boundingRect();
    const QSizeF panel = chart_->size();
    footer_->setPos(std::round((panel.width() - text.width()) / 2.0),
                    std::round(panel.height() - panel.height() * 0.01 - text.height()));
}

void StationChart::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    layoutChart(size());
}

StationChart::Ranges StationChart::fullRanges() const {
    Ranges r{0, 1, axisMin_, axisMax_};
    if (!values_.empty()) {
        r.x0 = minTime_;
        r.x1 = maxTime_;
        if (r.x1 - r.x0 < 1.0) {
            r.x0 -= kSingleSpan / 2;
            r.x1 += kSingleSpan / 2;
        }
    }
    return r;
}

void StationChart::invalidateRanges() {
    rangesDirty_ = true;
    viewport()->update();
}

void StationChart::ensureRanges() const {
    if (rangesDirty_) const_cast<StationChart*>(this)->applyRanges();
}

double StationChart::shownXMin() const { ensureRanges(); return shownX0_; }
double StationChart::shownXMax() const { ensureRanges(); return shownX1_; }
double StationChart::shownYMin() const { ensureRanges(); return shownY0_; }
double StationChart::shownYMax() const { ensureRanges(); return shownY1_; }

void StationChart::applyRanges() {
    rangesDirty_ = false;
    Ranges r = zoom_ ? *zoom_ : fullRanges();
    shownX0_ = r.x0;
    shownX1_ = r.x1;
    shownY0_ = r.y0;
    shownY1_ = r.y1;
    updateValueAxis(r.y0, r.y1);
    updateTimeTicks(r.x0, r.x1);
    viewport()->update();
}

void StationChart::invalidateFrame() {
    if (frameDirty_) return;
    frameDirty_ = true;
    viewport()->update();
}

void StationChart::updateTimeTicks(double x0, double x1) {
    if (x0 == tickedX0_ && x1 == tickedX1_) return;
    tickedX0_ = x0;
    tickedX1_ = x1;
    timeTicks_.clear();
    if (!values_.empty() || zoom_) timeTicks_ = TimeTicks(x0, x1, kMaxTimeTicks);
}

void StationChart::updateValueAxis(double y0, double y1) {
    if (y1 - y0 < 1e-9) {
        // A flat axis cannot be drawn; show a unit around it.
        y0 -= 0.5;
        y1 += 0.5;
    }
    // The value axis is part of the kept frame: touch it only when it changes.
    if (y0 == axisShownY0_ && y1 == axisShownY1_) return;
    axisShownY0_ = y0;
    axisShownY1_ = y1;
    const double step = NiceStep(y1 - y0, kMaxValueTicks);
    axisY_->setTickAnchor(std::floor(y0 / step) * step);
    axisY_->setTickInterval(step);
    axisY_->setLabelFormat(QStringLiteral("%.%1f").arg(StepDecimals(step)));
    axisY_->setRange(y0, y1);
    chart_->layout()->activate();
    invalidateFrame();
}

// --------------------------------------------------------------- painting

PlotMapping StationChart::mapping() const {
    PlotMapping m;
    m.area = chart_->plotArea();
    m.xMin = shownX0_;
    m.xMax = shownX1_;
    m.yMin = shownY0_;
    m.yMax = shownY1_;
    if (m.yMax - m.yMin < 1e-9) {
        m.yMin -= 0.5;
        m.yMax += 0.5;
    }
    return m;
}

void StationChart::paintSeries(QPainter& p) const {
    if (values_.empty()) return;
    const PlotMapping m = mapping();
    if (m.area.isEmpty()) return;
    p.save();
    p.setClipRect(m.area.adjusted(-1, -1, 1, 1));
    p.setRenderHint(QPainter::Antialiasing, true);

    const std::vector<TraceRun> runs = BuildTrace(times_, values_, colors_, m, stairs_);
    for (const TraceRun& run : runs) {
        QPen pen(QColor::fromRgba(run.color), lineWidth_, Qt::SolidLine,
                 lineWidth_ > 1 ? Qt::RoundCap : Qt::FlatCap, Qt::RoundJoin);
        p.setPen(pen);
        if (run.points.size() == 1) {
            p.drawPoint(run.points.front());
        } else {
            p.drawPolyline(run.points.data(), static_cast<int>(run.points.size()));
        }
    }

    if (markersVisible_) {
        const QSizeF s(markerSize_);
        const int margin = std::max(markerSize_.width(), markerSize_.height());
        QRgb current = 0;
        bool first = true;
        for (const MarkerSpot& spot : MarkerSpots(times_, values_, colors_, m, margin)) {
            if (first || spot.color != current) {
                const QColor c = QColor::fromRgba(spot.color);
                p.setBrush(c);
                p.setPen(QPen(c.darker(160), 0.8));
                current = spot.color;
                first = false;
            }
            p.drawEllipse(QRectF(spot.centre.x() + 0.5 - s.width() / 2.0,
                                 spot.centre.y() + 0.5 - s.height() / 2.0, s.width(), s.height()));
        }
    }
    p.restore();
}

void StationChart::paintTimeAxis(QPainter& p) const {
    const PlotMapping m = mapping();
    if (m.area.isEmpty() || timeTicks_.empty()) return;
    const QFont font = axisX_->labelsFont();
    const QFontMetricsF metrics(font);
    const double panel = width();
    const double labelTop = m.area.bottom() + 6;
    p.save();
    p.setFont(font);
    for (const TimeTick& t : timeTicks_) {
        const double x = std::round(m.toX(t.msecs)) + 0.5;
        if (x < m.area.left() - 0.5 || x > m.area.right() + 0.5) continue;
        // Grid line across the plot and a tick mark below the axis.
        p.setPen(axisY_->gridLinePen());
        p.drawLine(QPointF(x, m.area.top()), QPointF(x, m.area.bottom()));
        p.setPen(axisY_->linePen());
        p.drawLine(QPointF(x, m.area.bottom()), QPointF(x, m.area.bottom() + 4));
        // A label that the panel's edge would cut is left out.
        const double half = metrics.horizontalAdvance(t.label) / 2.0;
        if (x - half < 0 || x + half > panel - 1) continue;
        p.setPen(axisY_->labelsColor());
        p.drawText(QRectF(x - half - 2, labelTop, 2 * half + 4, metrics.height()),
                   Qt::AlignHCenter | Qt::AlignTop, t.label);
    }
    p.restore();
}

void StationChart::paintFrame(QPainter& p, QSize s) {
    chart_->scene()->render(&p, QRectF(QPointF(0, 0), QSizeF(s)), QRectF(QPointF(0, 0), QSizeF(s)),
                            Qt::IgnoreAspectRatio);
}

void StationChart::paintEvent(QPaintEvent*) {
    ensureRanges();
    QWidget* surface = viewport();
    const qreal ratio = surface->devicePixelRatioF();
    const QSize pixels = (QSizeF(surface->size()) * ratio).toSize();
    if (frameDirty_ || frame_.size() != pixels) {
        // Draw the chart's frame once; it is kept until something in it changes.
        layoutChart(size());
        frame_ = QPixmap(pixels);
        frame_.setDevicePixelRatio(ratio);
        frame_.fill(Qt::white);
        QPainter fp(&frame_);
        fp.setRenderHint(QPainter::Antialiasing, true);
        fp.setRenderHint(QPainter::TextAntialiasing, true);
        paintFrame(fp, surface->size());
        fp.end();
        frameDirty_ = false;
    }
    QPainter p(surface);
    p.drawPixmap(0, 0, frame_);
    paintTimeAxis(p);
    paintSeries(p);
}

QImage StationChart::renderImage() {
    const QSize s = size();
    layoutChart(s);
    ensureRanges();
    QImage image(s, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    paintFrame(p, s);
    paintTimeAxis(p);
    paintSeries(p);
    p.end();
    return image;
}

// ------------------------------------------------------------------ mouse

void StationChart::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (drag_ == Drag::None && chart_->plotArea().contains(pos)) {
        if (event->button() == Qt::LeftButton) {
            drag_ = Drag::Zoom;
            dragStart_ = pos;
            if (!rubberBand_) rubberBand_ = new QRubberBand(QRubberBand::Rectangle, viewport());
            rubberBand_->setGeometry(QRect(pos, QSize()));
            rubberBand_->show();
            event->accept();
            return;
        }
        if (event->button() == Qt::RightButton) {
            drag_ = Drag::Pan;
            dragStart_ = pos;
            ensureRanges();
            dragRanges_ = Ranges{shownX0_, shownX1_, shownY0_, shownY1_};
            event->accept();
            return;
        }
    }
    QChartView::mousePressEvent(event);
}

void StationChart::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (drag_ == Drag::Zoom) {
        rubberBand_->setGeometry(QRect(dragStart_, pos).normalized());
        event->accept();
        return;
    }
    if (drag_ == Drag::Pan) {
        const QRectF area = chart_->plotArea();
        if (area.width() > 0 && area.height() > 0) {
            const double dx = (pos.x() - dragStart_.x()) / area.width() * (dragRanges_.x1 - dragRanges_.x0);
            const double dy = (pos.y() - dragStart_.y()) / area.height() * (dragRanges_.y1 - dragRanges_.y0);
            zoomTo(dragRanges_.x0 - dx, dragRanges_.x1 - dx, dragRanges_.y0 + dy, dragRanges_.y1 + dy);
        }
        event->accept();
        return;
    }
    QChartView::mouseMoveEvent(event);
}

void StationChart::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (drag_ == Drag::Zoom && event->button() == Qt::LeftButton) {
        drag_ = Drag::None;
        rubberBand_->hide();
        const QPoint d = pos - dragStart_;
        if (d.x() > kDragThreshold && d.y() > kDragThreshold) {
            ensureRanges();
            const PlotMapping m = mapping();
            const QRectF box = QRectF(dragStart_, pos).normalized().intersected(m.area);
            if (!box.isEmpty())
                zoomTo(m.fromX(box.left()), m.fromX(box.right()), m.fromY(box.bottom()),
                       m.fromY(box.top()));
        } else if (d.x() < -kDragThreshold && d.y() < -kDragThreshold) {
            // Dragging back towards the upper left undoes the zoom.
            undoZoom();
        }
        event->accept();
        return;
    }
    if (drag_ == Drag::Pan && event->button() == Qt::RightButton) {
        drag_ = Drag::None;
        event->accept();
        return;
    }
    QChartView::mouseReleaseEvent(event);
}

void StationChart::mouseDoubleClickEvent(QMouseEvent* event) {
    undoZoom();
    event->accept();
}

}  // namespace kestrova::station::charts
