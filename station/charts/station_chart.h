// A day graph of one quantity: a single line series of (time, value, colour)
// points over a time axis that spans the data and a vertical axis that the
// program sets, with a title line above and a date line below.
//
// Built on Qt Charts for the frame (background, title, value axis, grid).
// The frame is painted once into a picture and kept until it changes; the
// line, its markers and the time axis are painted over it from the stored
// points. Adding one point to a full day therefore costs one reduced line
// and a few labels, not a new layout of the chart.
//
// The vertical axis refuses a minimum above its current maximum and a
// maximum below its current minimum. The user can zoom with the mouse
// (drag a rectangle down and to the right with the left button; drag up and
// to the left, or double-click, to undo), and move the view with the right
// button. While zoomed, new points and axis changes do not disturb the view;
// undoing the zoom shows the axes as the program last set them.
#pragma once

#include "station/charts/chart_axes.h"

#include <QChartView>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRgb>

#include <optional>
#include <span>
#include <vector>

class QGraphicsSimpleTextItem;
class QLabel;
class QRubberBand;
class QValueAxis;
class QLineSeries;

namespace kestrova::station::charts {

struct PlotMapping;

class StationChart : public QChartView {
    Q_OBJECT

public:
    // leftMarginPercent: the design's left margin (0 for the pressure graph,
    // 2 for the temperature graph); top, right and bottom are 1 percent.
    explicit StationChart(int leftMarginPercent = 0, QWidget* parent = nullptr);
    ~StationChart() override;

    // --- the series -----------------------------------------------------
    void clear();
    // A value that is not a finite number, or an invalid time, is not added
    // (false is returned): it has no place on the axes.
    bool addPoint(const QDateTime& time, double value, QColor color);
    bool addPoint(qint64 msecsSinceEpoch, double value, QColor color);
    int count() const { return static_cast<int>(values_.size()); }
    double value(int index) const;
    QDateTime time(int index) const;
    QColor pointColor(int index) const;
    // Give every point the colour (used when the graph colour changes).
    void recolorAll(QColor color);
    // Lowest and highest value; 0 when the series is empty.
    double minValue() const;
    double maxValue() const;

    // --- the vertical axis as the program sets it -------------------------
    double verticalMinimum() const { return axisMin_; }
    double verticalMaximum() const { return axisMax_; }
    // The design range, set as a whole without the axis rule (when the graph
    // is built); minimum > maximum is ignored.
    void setDesignRange(double minimum, double maximum);
    // Each returns false, and changes nothing, when the axis refuses the value.
    bool setVerticalMinimum(double minimum);
    bool setVerticalMaximum(double maximum);

    // --- texts --------------------------------------------------------------
    void setTitleText(const QString& title);
    QString titleText() const;
    void setFooterText(const QString& footer);  // the date line
    QString footerText() const;

    // --- look ---------------------------------------------------------------
    void setLineWidth(int pixels);  // the line pen
    int lineWidth() const { return lineWidth_; }
    void setStairs(bool on);
    bool stairs() const { return stairs_; }
    void setMarkersVisible(bool on);  // round point markers
    bool markersVisible() const { return markersVisible_; }
    void setMarkerSize(int width, int height);
    QSize markerSize() const { return markerSize_; }

    // --- zoom ---------------------------------------------------------------
    bool isZoomed() const { return zoom_.has_value(); }
    // Show only the given value ranges (x in msecs since the epoch).
    void zoomTo(double xMin, double xMax, double yMin, double yMax);
    // Back to the whole series and the program's vertical axis.
    void undoZoom();
    // The ranges the plot area shows at this moment.
    double shownXMin() const;
    double shownXMax() const;
    double shownYMin() const;
    double shownYMax() const;
    // The plot area inside the widget, in pixels.
    QRectF plotArea() const;

    // --- what sits on top of the graph ----------------------------------------
    // The value label (red, bold, 8 pt, at 24, 1) and the 15 x 15 trend arrow at 0, 0.
    QLabel* valueLabel() const { return valueLabel_; }
    QLabel* trendArrow() const { return trendArrow_; }

    // The graph as it is on screen, at the widget's size, on white; without
    // the value label and arrow, which are separate controls on top of it.
    QImage renderImage();

    QSize sizeHint() const override { return {600, 300}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct Ranges {
        double x0, x1, y0, y1;
    };

    // Axis ranges follow the data lazily: a change marks them, and they are
    // brought up to date once before the next paint or picture.
    void invalidateRanges();
    void ensureRanges() const;
    void applyRanges();
    Ranges fullRanges() const;
    PlotMapping mapping() const;
    void paintSeries(QPainter& painter) const;
    void paintTimeAxis(QPainter& painter) const;
    void paintFrame(QPainter& painter, QSize size);
    void layoutChart(QSize size);
    void placeFooter();
    void updateTimeTicks(double x0, double x1);
    void updateValueAxis(double y0, double y1);
    void invalidateFrame();

    QChart* chart_;
    QValueAxis* axisX_;   // keeps room for the time labels, which we paint
    QValueAxis* axisY_;
    QLineSeries* anchor_;  // empty series that holds the axes
    QGraphicsSimpleTextItem* footer_;
    QLabel* valueLabel_;
    QLabel* trendArrow_;
    QRubberBand* rubberBand_ = nullptr;
    int leftMarginPercent_;

    std::vector<double> times_;
    std::vector<double> values_;
    std::vector<QRgb> colors_;
    double minValue_ = 0, maxValue_ = 0;
    double minTime_ = 0, maxTime_ = 0;

    double axisMin_ = 0, axisMax_ = 100;
    std::optional<Ranges> zoom_;
    bool rangesDirty_ = true;
    double shownX0_ = 0, shownX1_ = 1, shownY0_ = 0, shownY1_ = 100;
    double tickedX0_ = 1, tickedX1_ = 0;
    std::vector<TimeTick> timeTicks_;
    double axisShownY0_ = 1, axisShownY1_ = 0;
    QPixmap frame_;
    bool frameDirty_ = true;

    int lineWidth_ = 1;
    bool stairs_ = false;
    bool markersVisible_ = false;
    QSize markerSize_{4, 4};

    enum class Drag { None, Zoom, Pan };
    Drag drag_ = Drag::None;
    QPoint dragStart_;
    Ranges dragRanges_{};
};

}  // namespace kestrova::station::charts
