// The day graphs: series, axis rule, automatic scale, day preparation,
// pictures and zoom.
#include "station/pictures/chart_axes.h"
#include "station/charts/chart_picture.h"
#include "station/pictures/chart_trace.h"
#include "station/charts/graph_setup.h"
#include "station/charts/station_chart.h"

#include "tests/station_widgets/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace kc = kestrova::station::charts;

namespace {

const QDateTime kMidnight(QDate(2013, 3, 6), QTime(0, 0));

class GraphTest : public ::testing::Test {
protected:
    std::unique_ptr<kc::StationChart> pressure{kc::MakePressureChart()};
    std::unique_ptr<kc::StationChart> temperature{kc::MakeTemperatureChart()};

    void AddPressures(std::initializer_list<double> values, QColor color = Qt::red) {
        for (double v : values)
            pressure->addPoint(kMidnight.addSecs(5 * pressure->count()), v, color);
    }
};

bool Near(QRgb pixel, QColor color, int tolerance = 60) {
    return std::abs(qRed(pixel) - color.red()) < tolerance &&
           std::abs(qGreen(pixel) - color.green()) < tolerance &&
           std::abs(qBlue(pixel) - color.blue()) < tolerance;
}

int CountNear(const QImage& image, QColor color, int tolerance = 60) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += Near(image.pixel(x, y), color, tolerance);
    return n;
}

}  // namespace

TEST_F(GraphTest, StartAsDesigned) {
    EXPECT_EQ(pressure->objectName(), "Chart1");
    EXPECT_EQ(pressure->titleText(), "Barometric Pressure (hPa.)");
    EXPECT_EQ(pressure->footerText(), "03-02-2012");
    EXPECT_DOUBLE_EQ(pressure->verticalMinimum(), 600);
    EXPECT_DOUBLE_EQ(pressure->verticalMaximum(), 1200);
    EXPECT_EQ(pressure->size(), QSize(600, 300));
    EXPECT_EQ(temperature->titleText(), QString::fromUtf8("Sensor Temperature (\u00B0C.)"));
    EXPECT_DOUBLE_EQ(temperature->verticalMinimum(), -50);
    EXPECT_DOUBLE_EQ(temperature->verticalMaximum(), 80);
    EXPECT_EQ(pressure->count(), 0);
    EXPECT_EQ(pressure->lineWidth(), 1);
    EXPECT_FALSE(pressure->stairs());
    EXPECT_FALSE(pressure->markersVisible());
    EXPECT_EQ(pressure->valueLabel()->pos(), QPoint(24, 1));
    EXPECT_TRUE(pressure->valueLabel()->font().bold());
    EXPECT_EQ(pressure->valueLabel()->font().pointSize(), 8);
    EXPECT_EQ(pressure->valueLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(pressure->trendArrow()->geometry(), QRect(0, 0, 15, 15));
}

TEST_F(GraphTest, SeriesKeepsPointsColoursAndExtremes) {
    EXPECT_DOUBLE_EQ(pressure->minValue(), 0);
    EXPECT_DOUBLE_EQ(pressure->maxValue(), 0);
    AddPressures({1013.2, 1011.9, 1014.6, 1012.0});
    EXPECT_EQ(pressure->count(), 4);
    EXPECT_DOUBLE_EQ(pressure->minValue(), 1011.9);
    EXPECT_DOUBLE_EQ(pressure->maxValue(), 1014.6);
    EXPECT_DOUBLE_EQ(pressure->value(2), 1014.6);
    EXPECT_EQ(pressure->time(3), kMidnight.addSecs(15));
    EXPECT_EQ(pressure->pointColor(0), QColor(Qt::red));
    // The horizontal axis spans from the first to the last point.
    EXPECT_DOUBLE_EQ(pressure->shownXMin(), kMidnight.toMSecsSinceEpoch());
    EXPECT_DOUBLE_EQ(pressure->shownXMax(), kMidnight.addSecs(15).toMSecsSinceEpoch());
    // A reading that is not a number is kept off the graph and its extremes.
    EXPECT_FALSE(pressure->addPoint(kMidnight.addSecs(20), std::nan(""), Qt::red));
    EXPECT_FALSE(pressure->addPoint(kMidnight.addSecs(20), INFINITY, Qt::red));
    EXPECT_FALSE(pressure->addPoint(QDateTime(), 1013.0, Qt::red));
    EXPECT_EQ(pressure->count(), 4);
    EXPECT_DOUBLE_EQ(pressure->maxValue(), 1014.6);
    pressure->clear();
    EXPECT_EQ(pressure->count(), 0);
    EXPECT_DOUBLE_EQ(pressure->maxValue(), 0);
}

TEST_F(GraphTest, AxisRuleRefusesAMinimumAboveTheMaximumAndAMaximumBelowTheMinimum) {
    struct Case {
        const char* name;
        int bottom, top;
        double expectedMin, expectedMax;
        bool applied;
    };
    const Case cases[] = {
        {"above the range: minimum refused, maximum not tried", 1150, 1200, 700, 1100, false},
        {"inside the range", 950, 1050, 950, 1050, true},
        {"equal limits are not applied", 700, 700, 700, 1100, false},
        {"reversed limits are not applied", 1100, 700, 700, 1100, false},
        {"below the range", 500, 600, 500, 600, true},
        {"minimum equal to the maximum is allowed", 1100, 1200, 1100, 1200, true},
        {"straddling the top", 1000, 1300, 1000, 1300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(kc::ApplyAxisRange(*pressure, 700, 1100) ||
                    (pressure->verticalMinimum() == 700 && pressure->verticalMaximum() == 1100));
        ASSERT_DOUBLE_EQ(pressure->verticalMinimum(), 700);
        ASSERT_DOUBLE_EQ(pressure->verticalMaximum(), 1100);
        EXPECT_EQ(kc::ApplyFixedLimits(*pressure, c.bottom, c.top), c.applied);
        EXPECT_DOUBLE_EQ(pressure->verticalMinimum(), c.expectedMin);
        EXPECT_DOUBLE_EQ(pressure->verticalMaximum(), c.expectedMax);
        pressure->setDesignRange(700, 1100);
    }
    // The single steps.
    EXPECT_FALSE(pressure->setVerticalMaximum(699));
    EXPECT_FALSE(pressure->setVerticalMinimum(1100.5));
    EXPECT_TRUE(pressure->setVerticalMaximum(700));
    EXPECT_DOUBLE_EQ(pressure->verticalMaximum(), 700);
    // The shown axis follows the program's axis.
    EXPECT_DOUBLE_EQ(pressure->shownYMin(), 700);
    EXPECT_DOUBLE_EQ(pressure->shownYMax(), 700);
}

TEST_F(GraphTest, AutomaticScaleLeavesOneUnitAroundTheData) {
    kc::ApplyAxisRange(*pressure, 700, 1100);
    EXPECT_FALSE(kc::ApplyAutomaticScale(*pressure));  // no point yet: axis kept
    EXPECT_DOUBLE_EQ(pressure->verticalMinimum(), 700);
    EXPECT_DOUBLE_EQ(pressure->verticalMaximum(), 1100);

    AddPressures({1013.0, 1012.4, 1015.1, 1014.2});
    EXPECT_TRUE(kc::ApplyAutomaticScale(*pressure));
    EXPECT_NEAR(pressure->verticalMinimum(), 1011.4, 1e-9);
    EXPECT_NEAR(pressure->verticalMaximum(), 1016.1, 1e-9);

    // Data wholly above the axis still gets the axis: the maximum goes first.
    pressure->setDesignRange(950, 1000);
    EXPECT_TRUE(kc::ApplyAutomaticScale(*pressure));
    EXPECT_NEAR(pressure->verticalMinimum(), 1011.4, 1e-9);
    EXPECT_NEAR(pressure->verticalMaximum(), 1016.1, 1e-9);
    // And wholly below it.
    pressure->setDesignRange(1050, 1100);
    EXPECT_TRUE(kc::ApplyAutomaticScale(*pressure));
    EXPECT_NEAR(pressure->verticalMinimum(), 1011.4, 1e-9);
    EXPECT_NEAR(pressure->verticalMaximum(), 1016.1, 1e-9);
}

TEST_F(GraphTest, PrepareGraphsEmptiesAndUsesDefaultsForUnorderedLimits) {
    const QLocale dutch(QLocale::Dutch, QLocale::Netherlands);  // short date 06-03-2013
    const QDate day(2013, 3, 6);
    struct Case {
        const char* name;
        kc::GraphLimits pressureLimits, temperatureLimits;
        double pMin, pMax, tMin, tMax;
        const char* pFooter;
        const char* tFooter;
    };
    const Case cases[] = {
        {"equal pressure limits give 700..1100", {"Date:", 700, 700}, {"Date:", -40, 80},
         700, 1100, -40, 80, "Date: 06-03-2013", "Date: 06-03-2013"},
        {"ordered limits are used", {"  Datum:\t", 950, 1050}, {"Date:", -10, 30},
         950, 1050, -10, 30, "Datum: 06-03-2013", "Date: 06-03-2013"},
        {"reversed limits give the defaults", {"Date:", 1100, 700}, {"", 80, -40},
         700, 1100, -40, 80, "Date: 06-03-2013", " 06-03-2013"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddPressures({1013.0, 1014.0});
        temperature->addPoint(kMidnight, 20.0, Qt::blue);
        pressure->zoomTo(kMidnight.toMSecsSinceEpoch(), kMidnight.addSecs(2).toMSecsSinceEpoch(), 1013, 1014);
        kc::PrepareGraphs(*pressure, c.pressureLimits, *temperature, c.temperatureLimits, day, dutch);
        EXPECT_EQ(pressure->count(), 0);
        EXPECT_EQ(temperature->count(), 0);
        EXPECT_FALSE(pressure->isZoomed());
        EXPECT_DOUBLE_EQ(pressure->verticalMinimum(), c.pMin);
        EXPECT_DOUBLE_EQ(pressure->verticalMaximum(), c.pMax);
        EXPECT_DOUBLE_EQ(temperature->verticalMinimum(), c.tMin);
        EXPECT_DOUBLE_EQ(temperature->verticalMaximum(), c.tMax);
        EXPECT_EQ(pressure->footerText(), QString::fromUtf8(c.pFooter));
        EXPECT_EQ(temperature->footerText(), QString::fromUtf8(c.tFooter));
    }
}

TEST_F(GraphTest, RecolouringChangesTheWholeLineAndLaterPointsKeepTheirColour) {
    kc::ApplyAxisRange(*pressure, 1000, 1030);
    for (int i = 0; i < 50; ++i) pressure->addPoint(kMidnight.addSecs(60 * i), 1010 + (i % 10), Qt::red);
    pressure->setLineWidth(3);
    EXPECT_GT(CountNear(pressure->renderImage(), Qt::red, 40), 200);

    kc::ApplyGraphColor(*pressure, QColor(0, 0, 255));
    for (int i = 0; i < pressure->count(); ++i) ASSERT_EQ(pressure->pointColor(i), QColor(0, 0, 255));
    QImage image = pressure->renderImage();
    EXPECT_EQ(CountNear(image, Qt::red, 40), 0);
    EXPECT_GT(CountNear(image, QColor(0, 0, 255), 40), 200);

    pressure->addPoint(kMidnight.addSecs(60 * 50), 1020, QColor(0, 160, 0));
    EXPECT_EQ(pressure->pointColor(49), QColor(0, 0, 255));
    EXPECT_EQ(pressure->pointColor(50), QColor(0, 160, 0));
    image = pressure->renderImage();
    EXPECT_GT(CountNear(image, QColor(0, 160, 0), 40), 5);
}

TEST_F(GraphTest, StairsDotsAndLineWidthShowInThePicture) {
    const QColor kLine(0, 170, 0);
    // Points 10, 20, 20 at 0, 10 and 20 minutes on an axis of 0..30.
    pressure->setDesignRange(0, 30);
    pressure->addPoint(kMidnight, 10, kLine);
    pressure->addPoint(kMidnight.addSecs(600), 20, kLine);
    pressure->addPoint(kMidnight.addSecs(1200), 20, kLine);
    // Is there line at this time and value (within a pixel up or down)?
    auto inked = [&](double secondsFromMidnight, double value) {
        const QRectF area = pressure->plotArea();
        const double x0 = pressure->shownXMin(), x1 = pressure->shownXMax();
        const double px = area.left() +
            (kMidnight.toMSecsSinceEpoch() + secondsFromMidnight * 1000 - x0) / (x1 - x0) * area.width();
        const double py = area.bottom() - value / 30.0 * area.height();
        const QImage image = pressure->renderImage();
                int darkest = 255;
        for (int dy = -1; dy <= 1; ++dy) darkest = std::min(darkest, qGray(image.pixel(qRound(px), qRound(py) + dy)));
        return darkest < 160;
    };
    // Straight segments pass 15 halfway; stairs stay at 10 until the next point.
    EXPECT_TRUE(inked(300, 15));
    EXPECT_FALSE(inked(300, 10));
    pressure->setStairs(true);
    EXPECT_TRUE(pressure->stairs());
    EXPECT_TRUE(inked(300, 10));
    EXPECT_FALSE(inked(300, 15));
    pressure->setStairs(false);

    const int thin = CountNear(pressure->renderImage(), kLine, 90);
    pressure->setLineWidth(5);
    EXPECT_EQ(pressure->lineWidth(), 5);
    const int thick = CountNear(pressure->renderImage(), kLine, 90);
    EXPECT_GT(thick, thin * 3);
    pressure->setLineWidth(1);

    // Three round 4 x 4 markers in the points' colour.
    pressure->setMarkersVisible(true);
    pressure->setMarkerSize(4, 4);
    EXPECT_EQ(pressure->markerSize(), QSize(4, 4));
    const int dotted = CountNear(pressure->renderImage(), kLine, 90);
    EXPECT_GT(dotted, thin + 3 * 4);
    EXPECT_LT(dotted, thin + 3 * 25);
}

TEST_F(GraphTest, PictureIsTheOnScreenSizeOnWhite) {
    kc::ApplyAxisRange(*pressure, 1000, 1030);
    AddPressures({1013.0, 1014.0, 1012.5});
    const QImage image = pressure->renderImage();
    ASSERT_EQ(image.size(), QSize(600, 300));
    EXPECT_FALSE(image.hasAlphaChannel());
    for (QPoint corner : {QPoint(0, 0), QPoint(599, 0), QPoint(0, 299), QPoint(599, 299)})
        EXPECT_EQ(image.pixel(corner), qRgb(255, 255, 255));
    // Title, axes and the date line are drawn: black-ish text at the bottom middle.
    int ink = 0;
    for (int y = 280; y < 300; ++y)
        for (int x = 200; x < 400; ++x) ink += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(ink, 20);
}

TEST_F(GraphTest, SaveChartPngWritesA600By300PngAndLeavesNothingElse) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kc::ApplyAxisRange(*pressure, 1000, 1030);
    AddPressures({1013.0, 1014.0, 1012.5});
    const QString path = dir.filePath("P_6-3-2013.png");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("yesterday's bytes");
    }
    QString error;
    ASSERT_TRUE(kc::SaveChartPng(*pressure, path, &error)) << error.toStdString();
    ASSERT_TRUE(kc::SaveChartPng(*pressure, path, &error)) << error.toStdString();  // same day twice
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), "png");
    const QImage image = reader.read();
    ASSERT_EQ(image.size(), QSize(600, 300));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(qAlpha(image.pixel(300, 150)), 255);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{"P_6-3-2013.png"});

    EXPECT_FALSE(kc::SaveChartPng(*pressure, dir.filePath("gone/T.png"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"P_6-3-2013.png"});
}

TEST_F(GraphTest, ZoomHoldsTheViewUntilUndone) {
    kc::ApplyAxisRange(*pressure, 1000, 1030);
    AddPressures({1013.0, 1014.0, 1012.5, 1016.0});
    const double t0 = kMidnight.toMSecsSinceEpoch();
    pressure->zoomTo(t0 + 2000, t0 + 9000, 1012, 1015);
    EXPECT_TRUE(pressure->isZoomed());
    // New points and axis changes while zoomed do not move the view.
    AddPressures({1017.0});
    EXPECT_TRUE(kc::ApplyAutomaticScale(*pressure));
    EXPECT_DOUBLE_EQ(pressure->shownXMin(), t0 + 2000);
    EXPECT_DOUBLE_EQ(pressure->shownXMax(), t0 + 9000);
    EXPECT_DOUBLE_EQ(pressure->shownYMin(), 1012);
    EXPECT_DOUBLE_EQ(pressure->shownYMax(), 1015);

    // A double click undoes the zoom: the whole series on the program's axis.
    const QPoint inside = pressure->plotArea().center().toPoint();
    QMouseEvent dbl(QEvent::MouseButtonDblClick, inside, pressure->viewport()->mapToGlobal(inside),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pressure->viewport(), &dbl);
    EXPECT_FALSE(pressure->isZoomed());
    EXPECT_DOUBLE_EQ(pressure->shownXMin(), t0);
    EXPECT_DOUBLE_EQ(pressure->shownXMax(), t0 + 20000);
    EXPECT_NEAR(pressure->shownYMin(), 1011.5, 1e-9);
    EXPECT_NEAR(pressure->shownYMax(), 1018.0, 1e-9);
}

TEST_F(GraphTest, MouseRectangleZoomsInAndDraggingBackUndoes) {
    kc::ApplyAxisRange(*pressure, 1000, 1030);
    for (int i = 0; i < 100; ++i) pressure->addPoint(kMidnight.addSecs(60 * i), 1010 + i % 7, Qt::red);
    const QRectF area = pressure->plotArea();
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, at, pressure->viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(pressure->viewport(), &e);
    };
    const QPointF from = area.topLeft() + QPointF(area.width() * 0.25, area.height() * 0.25);
    const QPointF to = area.topLeft() + QPointF(area.width() * 0.75, area.height() * 0.75);
    const double fullSpan = pressure->shownXMax() - pressure->shownXMin();
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(pressure->isZoomed());
    EXPECT_NEAR(pressure->shownXMax() - pressure->shownXMin(), fullSpan / 2, fullSpan * 0.01);
    EXPECT_NEAR(pressure->shownYMin(), 1007.5, 0.2);
    EXPECT_NEAR(pressure->shownYMax(), 1022.5, 0.2);

    send(QEvent::MouseButtonPress, to, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, from, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(pressure->isZoomed());
    EXPECT_DOUBLE_EQ(pressure->shownYMin(), 1000);
    EXPECT_DOUBLE_EQ(pressure->shownYMax(), 1030);
}

TEST_F(GraphTest, ValueLabelsAndArrows) {
    const QLocale point = QLocale::c();
    kc::ShowPressureValue(*pressure, 1013.25, point);
    kc::ShowTemperatureValue(*temperature, -3.04, point);
    EXPECT_EQ(pressure->valueLabel()->text(), "1013.3 hPa.");
    EXPECT_EQ(temperature->valueLabel()->text(), QString::fromUtf8("-3.0 \u00B0C."));
    kc::ShowTrend(*pressure, kc::Trend::Down);
    const QImage shown = pressure->trendArrow()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(shown, kc::ArrowImage(kc::Trend::Down));
}

TEST(TimeTicks, RoundClockTimesAcrossTheDay) {
    const double t0 = kMidnight.toMSecsSinceEpoch();
    struct Case {
        const char* name;
        double from, to;
        QStringList labels;
    };
    const Case cases[] = {
        {"a whole day in four-hour steps", t0, t0 + (86400 - 5) * 1000.0,
         {"00:00", "04:00", "08:00", "12:00", "16:00", "20:00"}},
        {"a morning", t0 + 7.5 * 3600e3, t0 + 11.2 * 3600e3, {"08:00", "09:00", "10:00", "11:00"}},
        {"ten minutes", t0 + 3600e3 + 30e3, t0 + 3600e3 + 630e3,
         {"01:02", "01:04", "01:06", "01:08", "01:10"}},
        {"half a minute", t0, t0 + 30e3,
         {"00:00:00", "00:00:05", "00:00:10", "00:00:15", "00:00:20", "00:00:25", "00:00:30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList labels;
        for (const kc::TimeTick& t : kc::TimeTicks(c.from, c.to, 7)) {
            EXPECT_GE(t.msecs, c.from);
            EXPECT_LE(t.msecs, c.to);
            labels << t.label;
        }
        EXPECT_EQ(labels, c.labels);
    }
    EXPECT_DOUBLE_EQ(kc::NiceStep(400, 8), 50);
    EXPECT_DOUBLE_EQ(kc::NiceStep(4.7, 8), 1);
    EXPECT_DOUBLE_EQ(kc::NiceStep(120, 8), 20);
    EXPECT_EQ(kc::StepDecimals(0.5), 1);
    EXPECT_EQ(kc::StepDecimals(20), 0);
}

namespace {

struct Series {
    std::vector<double> t, v;
    std::vector<QRgb> c;
};

Series Wiggly(int n, QRgb colour) {
    Series s;
    for (int i = 0; i < n; ++i) {
        s.t.push_back(i * 5000.0);
        s.v.push_back(1013 + 2 * std::sin(i / 2000.0) + 0.4 * std::sin(i * 0.9));
        s.c.push_back(colour);
    }
    return s;
}

QImage Paint(const std::vector<kc::TraceRun>& runs, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (const auto& r : runs) {
        p.setPen(QPen(QColor::fromRgba(r.color), 1));
        p.drawPolyline(r.points.data(), static_cast<int>(r.points.size()));
    }
    return image;
}

}  // namespace

TEST(BuildTrace, ReducedLineDrawsTheSamePixelsAsTheFullLine) {
    const Series s = Wiggly(17280, qRgb(0, 0, 0));
    kc::PlotMapping m;
    m.area = QRectF(30, 20, 560, 240);
    m.xMin = 0;
    m.xMax = s.t.back();
    m.yMin = 1010;
    m.yMax = 1016;
    const auto reduced = kc::BuildTrace(s.t, s.v, s.c, m, false);
    ASSERT_EQ(reduced.size(), 1u);
    EXPECT_LE(kc::TraceVertexCount(reduced), 4u * 564u);

    kc::TraceRun full{qRgb(0, 0, 0), {}};
    for (size_t i = 0; i < s.t.size(); ++i) full.points.emplace_back(m.toX(s.t[i]), m.toY(s.v[i]));
    const QImage a = Paint(reduced, QSize(620, 280));
    const QImage b = Paint({full}, QSize(620, 280));
    int differ = 0, inked = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            differ += a.pixel(x, y) != b.pixel(x, y);
            inked += b.pixel(x, y) != qRgb(255, 255, 255);
        }
    EXPECT_GT(inked, 5000);
    EXPECT_LT(differ, inked / 100) << differ << " of " << inked;
}

TEST(BuildTrace, ColourRunsJoinAndStairsStepAtEachPoint) {
    const std::vector<double> t{0, 10, 20, 30};
    const std::vector<double> v{0, 10, 0, 10};
    const std::vector<QRgb> c{1, 1, 2, 2};
    kc::PlotMapping m;
    m.area = QRectF(0, 0, 300, 100);
    m.xMin = 0;
    m.xMax = 30;
    m.yMin = 0;
    m.yMax = 10;
    auto runs = kc::BuildTrace(t, v, c, m, false);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].color, 1u);
    EXPECT_EQ(runs[0].points, (std::vector<QPointF>{{0, 100}, {100, 0}}));
    // The second colour starts where the first ended: no gap.
    EXPECT_EQ(runs[1].color, 2u);
    EXPECT_EQ(runs[1].points, (std::vector<QPointF>{{100, 0}, {200, 100}, {300, 0}}));

    runs = kc::BuildTrace(t, v, std::vector<QRgb>(4, 7), m, true);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].points, (std::vector<QPointF>{{0, 100}, {100, 100}, {100, 0}, {200, 0},
                                                    {200, 100}, {300, 100}, {300, 0}}));
}

TEST(MarkerSpots, OnePerPixelInsideTheArea) {
    const std::vector<double> t{0, 0.01, 5, 20};
    const std::vector<double> v{5, 5, 5, 5};
    const std::vector<QRgb> c{1, 2, 3, 4};
    kc::PlotMapping m;
    m.area = QRectF(0, 0, 100, 100);
    m.xMin = 0;
    m.xMax = 10;
    m.yMin = 0;
    m.yMax = 10;
    const auto spots = kc::MarkerSpots(t, v, c, m, 4);
    ASSERT_EQ(spots.size(), 2u);  // the first two share a pixel; the last is far outside
    EXPECT_EQ(spots[0].centre, QPoint(0, 50));
    EXPECT_EQ(spots[1].centre, QPoint(50, 50));
}
