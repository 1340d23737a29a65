// The day graphs: the graph model (points, axis rule, automatic scale, day
// preparation), the painter's pictures against the look of the station's
// pictures so far, and the on-screen view (zoom, labels, arrows).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

#include "station/charts/graph_setup.h"
#include "station/charts/station_chart.h"
#include "station/core/day_files.h"
#include "station/core/graph_model.h"
#include "station/pictures/chart_axes.h"
#include "station/pictures/chart_trace.h"
#include "station/pictures/instrument_picture.h"
#include "station/pictures/trend_arrows.h"
#include "tests/station_widgets/test_support.h"

namespace ks = kestrova::station;
namespace kc = kestrova::station::charts;
namespace kp = kestrova::station::pictures;

namespace {

const QDateTime kMidnight(QDate(2013, 3, 6), QTime(0, 0));

QString ReferencePicture(const char* name) {
  return QStringLiteral(KESTROVA_TEST_DATA "/pictures/") + QString::fromLatin1(name) + ".png";
}

class GraphTest : public ::testing::Test {
 protected:
  ks::DayRecord record;
  ks::GraphModel pressure{record, ks::Quantity::Pressure};
  ks::GraphModel temperature{record, ks::Quantity::Temperature};
  std::unique_ptr<kc::StationChart> pressureView{kc::MakePressureChart(pressure)};
  std::unique_ptr<kc::StationChart> temperatureView{kc::MakeTemperatureChart(temperature)};

  // Measurements 5 s apart from midnight, temperature 20.
  void AddPressures(std::initializer_list<double> values) {
    for (double v : values) Add(kMidnight.addSecs(5 * record.Count()), v);
  }
  void Add(const QDateTime& t, double p, double c = 20.0) { record.Add({t, p, c}); }
};

bool Near(QRgb pixel, QColor color, int tolerance = 60) {
  return std::abs(qRed(pixel) - color.red()) < tolerance && std::abs(qGreen(pixel) - color.green()) < tolerance &&
         std::abs(qBlue(pixel) - color.blue()) < tolerance;
}

int CountNear(const QImage& image, QColor color, int tolerance = 60) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += Near(image.pixel(x, y), color, tolerance);
  return n;
}

// Pixels of two pictures of one size that differ by more than `tolerance` in
// a channel.
int Differing(const QImage& a, const QImage& b, int tolerance = 8) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  int n = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      n += std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
           std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance;
    }
  return n;
}

}  // namespace

TEST_F(GraphTest, StartAsDesigned) {
  EXPECT_EQ(pressureView->objectName(), "Chart1");
  EXPECT_EQ(pressure.Title(), "Barometric Pressure (hPa.)");
  EXPECT_EQ(pressure.Footer(), "03-02-2012");
  EXPECT_DOUBLE_EQ(pressure.AxisMinimum(), 600);
  EXPECT_DOUBLE_EQ(pressure.AxisMaximum(), 1200);
  EXPECT_EQ(pressureView->size(), QSize(600, 300));
  EXPECT_EQ(temperature.Title(), QString::fromUtf8("Sensor Temperature (\u00B0C.)"));
  EXPECT_DOUBLE_EQ(temperature.AxisMinimum(), -50);
  EXPECT_DOUBLE_EQ(temperature.AxisMaximum(), 80);
  EXPECT_EQ(pressure.Count(), 0);
  EXPECT_EQ(pressure.Look().lineWidth, 1);
  EXPECT_FALSE(pressure.Look().stairs);
  EXPECT_FALSE(pressure.Look().markers);
  EXPECT_EQ(pressureView->ValueLabel()->pos(), QPoint(24, 1));
  EXPECT_TRUE(pressureView->ValueLabel()->font().bold());
  EXPECT_EQ(pressureView->ValueLabel()->font().pointSize(), 8);
  EXPECT_EQ(pressureView->ValueLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(pressureView->TrendArrow()->geometry(), QRect(0, 0, 15, 15));
}

TEST_F(GraphTest, SeriesFollowsTheRecordFromWhereTheGraphStarts) {
  EXPECT_DOUBLE_EQ(pressure.MinValue(), 0);
  EXPECT_DOUBLE_EQ(pressure.MaxValue(), 0);
  AddPressures({1013.2, 1011.9, 1014.6, 1012.0});
  EXPECT_EQ(pressure.Count(), 4);
  EXPECT_DOUBLE_EQ(pressure.MinValue(), 1011.9);
  EXPECT_DOUBLE_EQ(pressure.MaxValue(), 1014.6);
  EXPECT_DOUBLE_EQ(pressure.Series().values[2], 1014.6);
  EXPECT_DOUBLE_EQ(temperature.Series().values[2], 20.0);
  // The horizontal axis spans from the first to the last point.
  EXPECT_DOUBLE_EQ(pressureView->ShownRanges().x0, kMidnight.toMSecsSinceEpoch());
  EXPECT_DOUBLE_EQ(pressureView->ShownRanges().x1, kMidnight.addSecs(15).toMSecsSinceEpoch());

  // "Clear Graph": the record keeps the day, the graph starts again.
  pressure.Prepare(kMidnight.date(), "Date:", 700, 1100);
  EXPECT_EQ(pressure.Count(), 0);
  EXPECT_EQ(record.Count(), 4);
  EXPECT_DOUBLE_EQ(pressure.MaxValue(), 0);
  AddPressures({1010.0});
  EXPECT_EQ(pressure.Count(), 1);
  EXPECT_DOUBLE_EQ(pressure.MinValue(), 1010.0);
  // A new day empties the record, and every graph with it.
  record.Clear();
  EXPECT_EQ(pressure.Count(), 0);
  EXPECT_EQ(temperature.Count(), 0);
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
    pressure.SetDesignRange(700, 1100);
    EXPECT_EQ(pressure.ApplyFixedLimits(c.bottom, c.top), c.applied);
    EXPECT_DOUBLE_EQ(pressure.AxisMinimum(), c.expectedMin);
    EXPECT_DOUBLE_EQ(pressure.AxisMaximum(), c.expectedMax);
  }
  // The single steps.
  pressure.SetDesignRange(700, 1100);
  EXPECT_FALSE(pressure.SetAxisMaximum(699));
  EXPECT_FALSE(pressure.SetAxisMinimum(1100.5));
  EXPECT_FALSE(pressure.SetAxisMinimum(std::nan("")));
  EXPECT_TRUE(pressure.SetAxisMaximum(700));
  EXPECT_DOUBLE_EQ(pressure.AxisMaximum(), 700);
  // The shown axis follows the program's axis.
  EXPECT_DOUBLE_EQ(pressureView->ShownRanges().y0, 700);
  EXPECT_DOUBLE_EQ(pressureView->ShownRanges().y1, 700);
}

TEST_F(GraphTest, AutomaticScaleLeavesOneUnitAroundTheData) {
  pressure.ApplyAxisRange(700, 1100);
  EXPECT_FALSE(pressure.ApplyAutomaticScale());  // no point yet: axis kept
  EXPECT_DOUBLE_EQ(pressure.AxisMinimum(), 700);
  EXPECT_DOUBLE_EQ(pressure.AxisMaximum(), 1100);

  AddPressures({1013.0, 1012.4, 1015.1, 1014.2});
  EXPECT_TRUE(pressure.ApplyAutomaticScale());
  EXPECT_NEAR(pressure.AxisMinimum(), 1011.4, 1e-9);
  EXPECT_NEAR(pressure.AxisMaximum(), 1016.1, 1e-9);

  // Data wholly above the axis still gets the axis: the maximum goes first.
  pressure.SetDesignRange(950, 1000);
  EXPECT_TRUE(pressure.ApplyAutomaticScale());
  EXPECT_NEAR(pressure.AxisMinimum(), 1011.4, 1e-9);
  EXPECT_NEAR(pressure.AxisMaximum(), 1016.1, 1e-9);
  // And wholly below it.
  pressure.SetDesignRange(1050, 1100);
  EXPECT_TRUE(pressure.ApplyAutomaticScale());
  EXPECT_NEAR(pressure.AxisMinimum(), 1011.4, 1e-9);
  EXPECT_NEAR(pressure.AxisMaximum(), 1016.1, 1e-9);
}

TEST_F(GraphTest, PrepareEmptiesAndUsesDefaultsForUnorderedLimits) {
  const QLocale dutch(QLocale::Dutch, QLocale::Netherlands);  // short date 06-03-2013
  const QDate day(2013, 3, 6);
  struct Limits {
    const char* dateText;
    int minimum, maximum;
  };
  struct Case {
    const char* name;
    Limits pressureLimits, temperatureLimits;
    double pMin, pMax, tMin, tMax;
    const char* pFooter;
    const char* tFooter;
  };
  const Case cases[] = {
      {"equal pressure limits give 700..1100",
       {"Date:", 700, 700},
       {"Date:", -40, 80},
       700,
       1100,
       -40,
       80,
       "Date: 06-03-2013",
       "Date: 06-03-2013"},
      {"ordered limits are used",
       {"  Datum:\t", 950, 1050},
       {"Date:", -10, 30},
       950,
       1050,
       -10,
       30,
       "Datum: 06-03-2013",
       "Date: 06-03-2013"},
      {"reversed limits give the defaults",
       {"Date:", 1100, 700},
       {"", 80, -40},
       700,
       1100,
       -40,
       80,
       "Date: 06-03-2013",
       " 06-03-2013"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddPressures({1013.0, 1014.0});
    pressureView->ZoomTo(kMidnight.toMSecsSinceEpoch(), kMidnight.addSecs(2).toMSecsSinceEpoch(), 1013, 1014);
    pressure.Prepare(day, c.pressureLimits.dateText, c.pressureLimits.minimum, c.pressureLimits.maximum, dutch);
    temperature.Prepare(day, c.temperatureLimits.dateText, c.temperatureLimits.minimum, c.temperatureLimits.maximum,
                        dutch);
    EXPECT_EQ(pressure.Count(), 0);
    EXPECT_EQ(temperature.Count(), 0);
    EXPECT_FALSE(pressureView->IsZoomed()) << "a prepared graph shows the whole new day";
    EXPECT_DOUBLE_EQ(pressure.AxisMinimum(), c.pMin);
    EXPECT_DOUBLE_EQ(pressure.AxisMaximum(), c.pMax);
    EXPECT_DOUBLE_EQ(temperature.AxisMinimum(), c.tMin);
    EXPECT_DOUBLE_EQ(temperature.AxisMaximum(), c.tMax);
    EXPECT_EQ(pressure.Footer(), QString::fromUtf8(c.pFooter));
    EXPECT_EQ(temperature.Footer(), QString::fromUtf8(c.tFooter));
  }
}

TEST_F(GraphTest, ANewColourRecoloursTheWholeLine) {
  pressure.ApplyAxisRange(1000, 1030);
  for (int i = 0; i < 50; ++i) Add(kMidnight.addSecs(60 * i), 1010 + (i % 10));
  pressure.SetLineWidth(3);
  EXPECT_GT(CountNear(ks::GraphPicture(pressure), Qt::red, 40), 200);

  pressure.SetColor(qRgb(0, 0, 255));
  Add(kMidnight.addSecs(60 * 50), 1020);
  const QImage image = ks::GraphPicture(pressure);
  EXPECT_EQ(CountNear(image, Qt::red, 40), 0);
  EXPECT_GT(CountNear(image, QColor(0, 0, 255), 40), 200);
}

TEST_F(GraphTest, StairsDotsAndLineWidthShowInThePicture) {
  const QColor kLine(0, 170, 0);
  pressure.SetColor(kLine.rgba());
  // Points 10, 20, 20 at 0, 10 and 20 minutes on an axis of 0..30.
  pressure.SetDesignRange(0, 30);
  Add(kMidnight, 10);
  Add(kMidnight.addSecs(600), 20);
  Add(kMidnight.addSecs(1200), 20);
  // Is there line at this time and value (within a pixel up or down)?
  auto inked = [&](double secondsFromMidnight, double value) {
    const QRectF area = pressureView->PlotArea();
    const kp::GraphRanges r = pressure.FullRanges();
    const double px = area.left() + (kMidnight.toMSecsSinceEpoch() + secondsFromMidnight * 1000 - r.x0) /
                                        (r.x1 - r.x0) * area.width();
    const double py = area.bottom() - value / 30.0 * area.height();
    const QImage image = ks::GraphPicture(pressure);
    int darkest = 255;
    for (int dy = -1; dy <= 1; ++dy) darkest = std::min(darkest, qGray(image.pixel(qRound(px), qRound(py) + dy)));
    return darkest < 160;
  };
  // Straight segments pass 15 halfway; stairs stay at 10 until the next point.
  EXPECT_TRUE(inked(300, 15));
  EXPECT_FALSE(inked(300, 10));
  pressure.SetStairs(true);
  EXPECT_TRUE(inked(300, 10));
  EXPECT_FALSE(inked(300, 15));
  pressure.SetStairs(false);

  const int thin = CountNear(ks::GraphPicture(pressure), kLine, 90);
  pressure.SetLineWidth(5);
  const int thick = CountNear(ks::GraphPicture(pressure), kLine, 90);
  EXPECT_GT(thick, thin * 3);
  pressure.SetLineWidth(1);

  // Three round 4 x 4 markers in the line's colour.
  pressure.SetDots(true);
  EXPECT_EQ(pressure.Look().markerSize, QSize(4, 4));
  const int dotted = CountNear(ks::GraphPicture(pressure), kLine, 90);
  EXPECT_GT(dotted, thin + 3 * 4);
  EXPECT_LT(dotted, thin + 3 * 25);
}

TEST_F(GraphTest, AStretchWithoutMeasurementsIsAGapInTheLine) {
  pressure.SetDesignRange(0, 30);
  // 10 at 0 and 1 minute, then nothing until 60 minutes, then 20.
  for (int m : {0, 1}) Add(kMidnight.addSecs(60 * m), 10);
  for (int m : {60, 61}) Add(kMidnight.addSecs(60 * m), 20);
  const auto inkedAtHalfway = [&] {
    const QRectF area = pressureView->PlotArea();
    const int x = qRound(area.left() + area.width() * (30.5 / 61.0));
    const QImage image = ks::GraphPicture(pressure);
    int ink = 0;
    for (int y = qRound(area.top()) + 2; y < qRound(area.bottom()) - 2; ++y) {
      const QRgb p = image.pixel(x, y);
      ink += qRed(p) - qGreen(p) > 40;  // the red line, antialiased or not
    }
    return ink;
  };
  // Measured every minute: the hour between is no measurement missed but a
  // stretch without, judged by the points' own spacing.
  EXPECT_EQ(inkedAtHalfway(), 0);
  pressure.SetIntervalMsecs(60'000.0);
  EXPECT_EQ(inkedAtHalfway(), 0);
}

TEST_F(GraphTest, PicturesLookAsTheStationsPicturesHaveLooked) {
  // The reference pictures were drawn by the on-screen graph before the
  // pictures were drawn from data; the same data and settings must give the
  // same picture.
  const QDate day = kMidnight.date();
  const auto compare = [](const ks::GraphModel& graph, const char* reference) {
    SCOPED_TRACE(reference);
    const QImage expected(ReferencePicture(reference));
    ASSERT_FALSE(expected.isNull());
    const QImage drawn = ks::GraphPicture(graph);
    ASSERT_EQ(drawn.size(), expected.size());
    EXPECT_LT(Differing(drawn, expected), drawn.width() * drawn.height() / 500);
  };
  pressure.Prepare(day, "Date:", 700, 1100);
  compare(pressure, "pressure_empty");
  std::vector<kestrova::measurement::Measurement> day17280;
  for (int i = 0; i < 17280; ++i)
    day17280.push_back({kMidnight.addSecs(5 * i), 1013.0 + 4 * std::sin(i / 2000.0) + 0.05 * (i % 7), 20.0});
  record.AddAll(day17280);
  pressure.ApplyAutomaticScale();
  compare(pressure, "pressure_day");
  pressure.Prepare(day, "Date:", 700, 1100);
  Add(kMidnight.addSecs(9 * 3600), 1008.4);
  compare(pressure, "pressure_single");

  record.Clear();
  temperature.Prepare(day, "Datum:", -10, 40);
  temperature.SetTitle("Binnen");
  temperature.SetLineWidth(3);
  temperature.SetStairs(true);
  temperature.SetDots(true);
  temperature.SetColor(qRgb(0, 128, 0));
  for (int i = 0; i < 30; ++i) Add(kMidnight.addSecs(600 * i + 6 * 3600), 1000, 18 + 6 * std::sin(i / 5.0));
  compare(temperature, "temperature_styled");
}

TEST_F(GraphTest, PictureIsTheStandardSizeOnWhiteAndTheScreenShowsTheSame) {
  pressure.ApplyAxisRange(1000, 1030);
  AddPressures({1013.0, 1014.0, 1012.5});
  const QImage image = ks::GraphPicture(pressure);
  ASSERT_EQ(image.size(), QSize(600, 300));
  EXPECT_FALSE(image.hasAlphaChannel());
  for (QPoint corner : {QPoint(0, 0), QPoint(599, 0), QPoint(0, 299), QPoint(599, 299)})
    EXPECT_EQ(image.pixel(corner), qRgb(255, 255, 255));
  // Title, axes and the date line are drawn: black-ish text at the bottom middle.
  int ink = 0;
  for (int y = 280; y < 300; ++y)
    for (int x = 200; x < 400; ++x) ink += qGray(image.pixel(x, y)) < 100;
  EXPECT_GT(ink, 20);
  // The view draws the same graph.
  EXPECT_EQ(Differing(pressureView->RenderImage(), image, 0), 0);
  EXPECT_EQ(Differing(pressureView->grab().toImage(), image), 0);
}

TEST_F(GraphTest, PngOfTheGraphReplacesTheOldFileAndLeavesNothingElse) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  pressure.ApplyAxisRange(1000, 1030);
  AddPressures({1013.0, 1014.0, 1012.5});
  const QString path = dir.filePath("P_6-3-2013.png");
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("yesterday's bytes");
  }
  QString error;
  ASSERT_TRUE(kp::WritePngAtomically(ks::GraphPicture(pressure), path, &error)) << error.toStdString();
  ASSERT_TRUE(kp::WritePngAtomically(ks::GraphPicture(pressure), path, &error)) << error.toStdString();
  QImageReader reader(path);
  EXPECT_EQ(reader.format(), "png");
  const QImage image = reader.read();
  ASSERT_EQ(image.size(), QSize(600, 300));
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(qAlpha(image.pixel(300, 150)), 255);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"P_6-3-2013.png"});

  EXPECT_FALSE(kp::WritePngAtomically(ks::GraphPicture(pressure), dir.filePath("gone/T.png"), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"P_6-3-2013.png"});
}

TEST_F(GraphTest, ZoomHoldsTheViewUntilUndone) {
  pressure.ApplyAxisRange(1000, 1030);
  AddPressures({1013.0, 1014.0, 1012.5, 1016.0});
  const double t0 = kMidnight.toMSecsSinceEpoch();
  pressureView->ZoomTo(t0 + 2000, t0 + 9000, 1012, 1015);
  EXPECT_TRUE(pressureView->IsZoomed());
  // New points and axis changes while zoomed do not move the view, and the
  // pictures drawn from the model are not zoomed.
  AddPressures({1017.0});
  EXPECT_TRUE(pressure.ApplyAutomaticScale());
  const kp::GraphRanges shown = pressureView->ShownRanges();
  EXPECT_DOUBLE_EQ(shown.x0, t0 + 2000);
  EXPECT_DOUBLE_EQ(shown.x1, t0 + 9000);
  EXPECT_DOUBLE_EQ(shown.y0, 1012);
  EXPECT_DOUBLE_EQ(shown.y1, 1015);
  EXPECT_GT(Differing(pressureView->RenderImage(), ks::GraphPicture(pressure)), 100);

  // A double click undoes the zoom: the whole series on the program's axis.
  const QPoint inside = pressureView->PlotArea().center().toPoint();
  QMouseEvent dbl(QEvent::MouseButtonDblClick, inside, pressureView->mapToGlobal(inside), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pressureView.get(), &dbl);
  EXPECT_FALSE(pressureView->IsZoomed());
  const kp::GraphRanges whole = pressureView->ShownRanges();
  EXPECT_DOUBLE_EQ(whole.x0, t0);
  EXPECT_DOUBLE_EQ(whole.x1, t0 + 20000);
  EXPECT_NEAR(whole.y0, 1011.5, 1e-9);
  EXPECT_NEAR(whole.y1, 1018.0, 1e-9);
}

TEST_F(GraphTest, MouseRectangleZoomsInAndDraggingBackUndoes) {
  pressure.ApplyAxisRange(1000, 1030);
  for (int i = 0; i < 100; ++i) Add(kMidnight.addSecs(60 * i), 1010 + i % 7);
  const QRectF area = pressureView->PlotArea();
  auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, at, pressureView->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(pressureView.get(), &e);
  };
  const QPointF from = area.topLeft() + QPointF(area.width() * 0.25, area.height() * 0.25);
  const QPointF to = area.topLeft() + QPointF(area.width() * 0.75, area.height() * 0.75);
  const double fullSpan = pressureView->ShownRanges().x1 - pressureView->ShownRanges().x0;
  send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  ASSERT_TRUE(pressureView->IsZoomed());
  const kp::GraphRanges zoomed = pressureView->ShownRanges();
  EXPECT_NEAR(zoomed.x1 - zoomed.x0, fullSpan / 2, fullSpan * 0.01);
  EXPECT_NEAR(zoomed.y0, 1007.5, 0.2);
  EXPECT_NEAR(zoomed.y1, 1022.5, 0.2);

  send(QEvent::MouseButtonPress, to, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, from, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(pressureView->IsZoomed());
  EXPECT_DOUBLE_EQ(pressureView->ShownRanges().y0, 1000);
  EXPECT_DOUBLE_EQ(pressureView->ShownRanges().y1, 1030);
}

TEST_F(GraphTest, ValueLabelsAndArrows) {
  const QLocale point = QLocale::c();
  kc::ShowPressureValue(*pressureView, 1013.25, point);
  kc::ShowTemperatureValue(*temperatureView, -3.04, point);
  EXPECT_EQ(pressureView->ValueLabel()->text(), "1013.3 hPa.");
  EXPECT_EQ(temperatureView->ValueLabel()->text(), QString::fromUtf8("-3.0 \u00B0C."));
  kc::ShowTrend(*pressureView, kp::Trend::Down);
  const QImage shown = pressureView->TrendArrow()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(shown, kp::ArrowImage(kp::Trend::Down));
}

TEST(TimeTicks, RoundClockTimesAcrossTheDay) {
  const double t0 = kMidnight.toMSecsSinceEpoch();
  struct Case {
    const char* name;
    double from, to;
    QStringList labels;
  };
  const Case cases[] = {
      {"a whole day in four-hour steps",
       t0,
       t0 + (86400 - 5) * 1000.0,
       {"00:00", "04:00", "08:00", "12:00", "16:00", "20:00"}},
      {"a morning", t0 + 7.5 * 3600e3, t0 + 11.2 * 3600e3, {"08:00", "09:00", "10:00", "11:00"}},
      {"ten minutes", t0 + 3600e3 + 30e3, t0 + 3600e3 + 630e3, {"01:02", "01:04", "01:06", "01:08", "01:10"}},
      {"half a minute",
       t0,
       t0 + 30e3,
       {"00:00:00", "00:00:05", "00:00:10", "00:00:15", "00:00:20", "00:00:25", "00:00:30"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList labels;
    for (const kp::TimeTick& t : kp::TimeTicks(c.from, c.to, 7)) {
      EXPECT_GE(t.msecs, c.from);
      EXPECT_LE(t.msecs, c.to);
      labels << t.label;
    }
    EXPECT_EQ(labels, c.labels);
  }
  EXPECT_DOUBLE_EQ(kp::NiceStep(400, 8), 50);
  EXPECT_DOUBLE_EQ(kp::NiceStep(4.7, 8), 1);
  EXPECT_DOUBLE_EQ(kp::NiceStep(120, 8), 20);
  EXPECT_EQ(kp::StepDecimals(0.5), 1);
  EXPECT_EQ(kp::StepDecimals(20), 0);
}

namespace {

struct Series {
  std::vector<double> t, v;
};

Series Wiggly(int n) {
  Series s;
  for (int i = 0; i < n; ++i) {
    s.t.push_back(i * 5000.0);
    s.v.push_back(1013 + 2 * std::sin(i / 2000.0) + 0.4 * std::sin(i * 0.9));
  }
  return s;
}

QImage Paint(const std::vector<kp::TraceRun>& runs, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(QPen(Qt::black, 1));
  for (const auto& r : runs) p.drawPolyline(r.points.data(), static_cast<int>(r.points.size()));
  return image;
}

kp::PlotMapping Mapping(QRectF area, double x0, double x1, double y0, double y1) {
  kp::PlotMapping m;
  m.area = area;
  m.xMin = x0;
  m.xMax = x1;
  m.yMin = y0;
  m.yMax = y1;
  return m;
}

}  // namespace

TEST(BuildTrace, ReducedLineDrawsTheSamePixelsAsTheFullLine) {
  const Series s = Wiggly(17280);
  const kp::PlotMapping m = Mapping(QRectF(30, 20, 560, 240), 0, s.t.back(), 1010, 1016);
  const auto reduced = kp::BuildTrace(s.t, s.v, m, false);
  ASSERT_EQ(reduced.size(), 1u);
  EXPECT_LE(kp::TraceVertexCount(reduced), 4u * 564u);

  kp::TraceRun full;
  for (size_t i = 0; i < s.t.size(); ++i) full.points.emplace_back(m.ToX(s.t[i]), m.ToY(s.v[i]));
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

TEST(BuildTrace, GapsBreakTheLineAndStairsStepAtEachPoint) {
  const std::vector<double> t{0, 10, 20, 30};
  const std::vector<double> v{0, 10, 0, 10};
  const kp::PlotMapping m = Mapping(QRectF(0, 0, 300, 100), 0, 30, 0, 10);
  auto runs = kp::BuildTrace(t, v, m, false);
  ASSERT_EQ(runs.size(), 1u) << "no gap limit: one line";
  EXPECT_EQ(runs[0].points, (std::vector<QPointF>{{0, 100}, {100, 0}, {200, 100}, {300, 0}}));

  // A break before the third point: 0-10 | 25-30.
  const std::vector<double> gapped{0, 10, 25, 30};
  runs = kp::BuildTrace(gapped, v, m, false, {false, false, true, false});
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].points, (std::vector<QPointF>{{0, 100}, {100, 0}}));
  EXPECT_EQ(runs[1].points, (std::vector<QPointF>{{250, 100}, {300, 0}}));

  runs = kp::BuildTrace(t, v, m, true);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].points,
            (std::vector<QPointF>{{0, 100}, {100, 100}, {100, 0}, {200, 0}, {200, 100}, {300, 100}, {300, 0}}));
}

TEST(MarkerSpots, OnePerPixelInsideTheArea) {
  const std::vector<double> t{0, 0.01, 5, 20};
  const std::vector<double> v{5, 5, 5, 5};
  const kp::PlotMapping m = Mapping(QRectF(0, 0, 100, 100), 0, 10, 0, 10);
  const auto spots = kp::MarkerSpots(t, v, m, 4);
  ASSERT_EQ(spots.size(), 2u);  // the first two share a pixel; the last is far outside
  EXPECT_EQ(spots[0], QPoint(0, 50));
  EXPECT_EQ(spots[1], QPoint(50, 50));
}
