// The History window against a real archive file: the periods and their
// navigation across a year end, the daylight-saving days (25 and 23 hours),
// raw points where they fit and bands where they do not, the statistics and
// days tables; and the painter's band. A screenshot of the autumn day is
// saved (in $KESTROVA_SCREENSHOT_DIR when set) to be looked at.
#include "station/history/history_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "archive/archive_reader.h"
#include "archive/sqlite_store.h"
#include "language/language.h"
#include "station/pictures/chart_axes.h"
#include "station/pictures/history_painter.h"
#include "tests/support/find_control.h"

namespace kestrova::testing {
namespace {

using station::history::HistoryPeriod;
using station::history::HistoryWindow;

constexpr char kStation[] = "garden";

QDateTime Local(const QDate& d, const QTime& t) { return QDateTime(d, t, Qt::LocalTime); }

// Rows every `stepSeconds` from local midnight of `first` to local midnight
// after `last`: pressure and temperature follow the hours of the UTC clock,
// so the doubled autumn hour shows.
std::vector<archive::StationRow> Rows(const QDate& first, const QDate& last, int stepSeconds) {
  std::vector<archive::StationRow> rows;
  const qint64 end = Local(last.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
  for (qint64 ms = Local(first, QTime(0, 0)).toMSecsSinceEpoch(); ms < end; ms += stepSeconds * 1000LL) {
    const double hours = double(ms) / 3.6e6;
    archive::StoredRow r;
    r.second = ms / 1000;
    r.utcOffset = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc();
    r.pressure = 1010 + 8 * std::sin(hours / 9.0);
    r.temperature = 12 + 5 * std::sin(hours / 4.0);
    r.averagingCount = 1;
    rows.push_back({kStation, r});
  }
  return rows;
}

class HistoryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_EQ(Local(QDate(2024, 7, 1), QTime(12, 0)).offsetFromUtc(), 7200) << "needs Europe/Amsterdam";
    language::SetCurrentLanguage(language::kEnglishName.toString());
  }
  void TearDown() override { language::SetCurrentLanguage(language::kEnglishName.toString()); }

  QString ArchivePath() const { return dir_.filePath("archive.sqlite"); }
  archive::StoreFactory Factory() const {
    return [path = ArchivePath()](archive::StoreRole role) { return archive::OpenSqliteStore(path, role); };
  }
  void Write(const std::vector<archive::StationRow>& rows) {
    auto store = archive::OpenSqliteStore(ArchivePath(), archive::StoreRole::Writer);
    ASSERT_TRUE(store->Open());
    ASSERT_TRUE(store->Write(rows)) << store->Error().detail.toStdString();
  }

  std::unique_ptr<HistoryWindow> Open() {
    auto w = std::make_unique<HistoryWindow>(
        nullptr, platform::WindowSeams{nullptr, [] { return Local(QDate(2024, 10, 27), QTime(15, 0)); }});
    w->SetArchive(Factory(), kStation);
    w->resize(980, 940);
    return w;
  }
  static void Show(HistoryWindow& w, HistoryPeriod kind, const QDate& date) {
    w.ShowPeriod(kind, date);
    Wait(w);
  }
  static void Wait(HistoryWindow& w) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Loading(); }, 20000)) << "the archive did not answer";
  }
  static QString Cell(QTableView* grid, int row, int column) {
    return grid->model()->data(grid->model()->index(row, column)).toString();
  }
  static qint64 Hours(const station::history::PeriodSpan& span) {
    const archive::TimeRange r = span.Range();
    return (r.to.toMSecsSinceEpoch() - r.from.toMSecsSinceEpoch()) / 3600000;
  }

  QTemporaryDir dir_;
};

// The autumn day: 25 hours of minute rows, each drawn; the statistics count
// them all and find the extremes; the doubled hour's times carry their
// offsets. The window is saved as a picture.
TEST_F(HistoryWindowTest, TheAutumnDayHasTwentyFiveHoursOfPointsAndItsStatistics) {
  Write(Rows(QDate(2024, 10, 26), QDate(2024, 10, 28), 60));
  auto w = Open();
  w->show();
  Show(*w, HistoryPeriod::Day, QDate(2024, 10, 27));

  EXPECT_EQ(Hours(w->Span()), 25);
  const auto& series = FindControl<station::history::HistoryGraphView>(*w, "PressureGraph")->Series();
  EXPECT_EQ(series.rawValues.size(), 25u * 60) << "few enough: every measurement is drawn";
  EXPECT_TRUE(series.bands.empty());
  EXPECT_EQ(series.toMs - series.fromMs, 25 * 3600e3);
  auto* statisticsGrid = FindControl<QTableView>(*w, "StatisticsGrid");
  EXPECT_EQ(Cell(statisticsGrid, 0, 0), "1500");
  EXPECT_EQ(FindControl<QTableView>(*w, "DaysGrid")->model()->rowCount(), 1);
  EXPECT_EQ(Cell(FindControl<QTableView>(*w, "DaysGrid"), 0, 1), "1500");
  EXPECT_EQ(FindControl<QLabel>(*w, "PeriodPanel")->text(),
            QLocale::system().toString(QDate(2024, 10, 27), QLocale::LongFormat));

  // Recounted from the rows of the day.
  archive::ArchiveReader reader(Factory());
  const auto rows = *reader.Rows(kStation, archive::LocalDays(QDate(2024, 10, 27), QDate(2024, 10, 27)));
  const auto lowest =
      std::min_element(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.pressure < b.pressure; });
  EXPECT_TRUE(Cell(statisticsGrid, 1, 0).startsWith(QString::number(lowest->pressure, 'f', 1) + " at "))
      << Cell(statisticsGrid, 1, 0).toStdString();
  for (int row = 5; row <= 8; ++row) EXPECT_NE(Cell(statisticsGrid, row, 0), "-") << "a fall and a rise, row " << row;
  EXPECT_TRUE(Cell(statisticsGrid, 1, 1).contains("(UTC+0"))
      << "a time of the changed day carries its offset: " << Cell(statisticsGrid, 1, 1).toStdString();

  QTest::qWait(50);
  const QImage shot = w->grab().toImage();
  const QString folder = qEnvironmentVariableIsSet("KESTROVA_SCREENSHOT_DIR")
                             ? qEnvironmentVariable("KESTROVA_SCREENSHOT_DIR")
                             : dir_.path();
  QDir().mkpath(folder);
  EXPECT_TRUE(shot.save(folder + "/history-autumn-day.png"));
  EXPECT_TRUE(FindControl<station::history::HistoryGraphView>(*w, "PressureGraph")
                  ->Picture()
                  .save(folder + "/history-autumn-day-pressure.png"));
}

// Back and on through the periods: a week across the year end, the month and
// the year after it, the spring day of 23 hours, and everything; a period
// without rows says so.
TEST_F(HistoryWindowTest, NavigationAcrossTheYearEndAndTheSpringDay) {
  auto rows = Rows(QDate(2024, 12, 30), QDate(2025, 1, 2), 3600);
  const auto spring = Rows(QDate(2024, 3, 31), QDate(2024, 3, 31), 900);
  rows.insert(rows.end(), spring.begin(), spring.end());
  Write(rows);
  auto w = Open();

  struct Step {
    const char* name;
    std::function<void()> act;
    QDate first, last;
    int days;  // rows of the days table
  };
  const Step steps[] = {
      {"the week of new year's day", [&] { w->ShowPeriod(HistoryPeriod::Week, QDate(2025, 1, 1)); },
       QDate(2024, 12, 30), QDate(2025, 1, 5), 4},
      {"the week before", [&] { w->Button1Click(); }, QDate(2024, 12, 23), QDate(2024, 12, 29), 0},
      {"two weeks on", [&] { w->Button2Click(), w->Button2Click(); }, QDate(2025, 1, 6), QDate(2025, 1, 12), 0},
      {"December", [&] { w->ShowPeriod(HistoryPeriod::Month, QDate(2024, 12, 15)); }, QDate(2024, 12, 1),
       QDate(2024, 12, 31), 2},
      {"January after it", [&] { w->Button2Click(); }, QDate(2025, 1, 1), QDate(2025, 1, 31), 2},
      {"the year 2024", [&] { w->ShowPeriod(HistoryPeriod::Year, QDate(2024, 6, 1)); }, QDate(2024, 1, 1),
       QDate(2024, 12, 31), 3},
      {"2025", [&] { w->Button2Click(); }, QDate(2025, 1, 1), QDate(2025, 12, 31), 2},
      {"the spring day", [&] { w->ShowPeriod(HistoryPeriod::Day, QDate(2024, 3, 31)); }, QDate(2024, 3, 31),
       QDate(2024, 3, 31), 1},
      {"everything", [&] { w->ShowPeriod(HistoryPeriod::All, QDate(2024, 3, 31)); }, QDate(2024, 3, 31),
       QDate(2025, 1, 2), 5},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    Wait(*w);
    EXPECT_EQ(w->Span().first, step.first);
    EXPECT_EQ(w->Span().last, step.last);
    EXPECT_EQ(FindControl<QTableView>(*w, "DaysGrid")->model()->rowCount(), step.days);
    if (step.days == 0)
      EXPECT_EQ(FindControl<QLabel>(*w, "StatusPanel")->text(),
                QStringLiteral("No measurements of station %1 in this period").arg(kStation));
  }
  EXPECT_EQ(Hours(w->Span()), 24 * 278) << "the spring day's hour short, the autumn day's hour long";
  EXPECT_FALSE(FindControl<QPushButton>(*w, "Button1")->isEnabled()) << "no previous of everything";
  EXPECT_EQ(FindControl<QLabel>(*w, "PeriodPanel")->text(),
            QStringLiteral("All measurements: %1 to %2")
                .arg(QLocale::system().toString(QDate(2024, 3, 31), QLocale::ShortFormat),
                     QLocale::system().toString(QDate(2025, 1, 2), QLocale::ShortFormat)));

  w->ShowPeriod(HistoryPeriod::Day, QDate(2024, 3, 31));
  Wait(*w);
  EXPECT_EQ(Hours(w->Span()), 23);
  EXPECT_EQ(FindControl<station::history::HistoryGraphView>(*w, "PressureGraph")->Series().rawValues.size(), 23u * 4);
}

// A day of 5-second rows is too many to draw each: a band of 5 minutes per
// bucket with its mean, in the window's Dutch.
TEST_F(HistoryWindowTest, ADayOfFiveSecondRowsIsDrawnAsBands) {
  Write(Rows(QDate(2024, 5, 1), QDate(2024, 5, 1), 5));
  language::SetCurrentLanguage(language::kDutchName.toString());
  auto w = Open();
  w->ApplyLanguage();
  Show(*w, HistoryPeriod::Day, QDate(2024, 5, 1));
  auto* temperatureGraph = FindControl<station::history::HistoryGraphView>(*w, "TemperatureGraph");
  const auto& bands = temperatureGraph->Series().bands;
  ASSERT_EQ(bands.size(), 288u);
  EXPECT_TRUE(temperatureGraph->Series().rawValues.empty());
  for (const auto& b : bands) {
    EXPECT_EQ(b.endMs - b.startMs, 300e3);
    EXPECT_LE(b.min, b.mean);
    EXPECT_LE(b.mean, b.max);
  }
  EXPECT_EQ(temperatureGraph->Title(), QString::fromUtf8("Temperatuur (\u00B0C)"));
  EXPECT_EQ(FindControl<QComboBox>(*w, "ComboBox1")->itemText(0), "Dag");
  EXPECT_EQ(FindControl<QTableView>(*w, "StatisticsGrid")->model()->headerData(5, Qt::Vertical).toString(),
            "Grootste daling binnen 3 uur");
}

// A month of ten-minute rows: numbers as the day's list writes them (no
// thousands separator, the same decimals for a quantity's mean as for its
// extremes), the days newest first and sortable, a day opened from its row,
// cells that are not cut off, and a window that keeps its width from one
// period to the next.
TEST_F(HistoryWindowTest, TheTablesReadWellAndADayOpensFromItsRow) {
  Write(Rows(QDate(2024, 3, 1), QDate(2024, 3, 10), 600));
  auto w = Open();
  w->show();
  Show(*w, HistoryPeriod::Month, QDate(2024, 3, 5));
  const int width = w->width();
  auto* statisticsGrid = FindControl<QTableView>(*w, "StatisticsGrid");
  auto* daysGrid = FindControl<QTableView>(*w, "DaysGrid");
  EXPECT_EQ(Cell(statisticsGrid, 0, 0), "1440");
  const QRegularExpression pressure(R"(^1\d{3}\.\d$)"), temperature(R"(^-?\d{1,2}\.\d\d$)");
  EXPECT_TRUE(pressure.match(Cell(statisticsGrid, 3, 0)).hasMatch()) << Cell(statisticsGrid, 3, 0).toStdString();
  EXPECT_TRUE(temperature.match(Cell(statisticsGrid, 3, 1)).hasMatch()) << Cell(statisticsGrid, 3, 1).toStdString();
  EXPECT_TRUE(Cell(statisticsGrid, 1, 0).startsWith("1")) << Cell(statisticsGrid, 1, 0).toStdString();
  EXPECT_FALSE(Cell(statisticsGrid, 1, 0).contains(',')) << Cell(statisticsGrid, 1, 0).toStdString();
  EXPECT_EQ(FindControl<station::history::HistoryGraphView>(*w, "PressureGraph")->Title(), "Pressure (hPa)");

  // Newest first; each day's numbers as its row shows them.
  ASSERT_EQ(daysGrid->model()->rowCount(), 10);
  EXPECT_EQ(Cell(daysGrid, 0, 0), QLocale::system().toString(QDate(2024, 3, 10), QLocale::ShortFormat));
  EXPECT_EQ(Cell(daysGrid, 9, 0), QLocale::system().toString(QDate(2024, 3, 1), QLocale::ShortFormat));
  EXPECT_EQ(Cell(daysGrid, 0, 1), "144");
  EXPECT_TRUE(pressure.match(Cell(daysGrid, 0, 3)).hasMatch()) << Cell(daysGrid, 0, 3).toStdString();
  // Sorted by the lowest pressure, from the header.
  QTest::mouseClick(daysGrid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                    QPoint(daysGrid->horizontalHeader()->sectionViewportPosition(2) + 5, 5));
  for (int row = 1; row < 10; ++row)
    EXPECT_LE(Cell(daysGrid, row - 1, 2).toDouble(), Cell(daysGrid, row, 2).toDouble()) << row;

  // No cell is cut short: each fits its column, over more lines if need be.
  for (int row = 0; row < statisticsGrid->model()->rowCount(); ++row)
    for (int column = 0; column < 2; ++column) {
      const QString text = Cell(statisticsGrid, row, column);
      const QRect cell = statisticsGrid->visualRect(statisticsGrid->model()->index(row, column));
      const QRect needed = QFontMetrics(statisticsGrid->font())
                               .boundingRect(QRect(0, 0, cell.width() - 8, 1000), Qt::TextWordWrap, text);
      EXPECT_LE(needed.height(), cell.height()) << text.toStdString();
      EXPECT_LE(needed.width(), cell.width()) << text.toStdString();
    }

  // Enter on a day's row opens that day.
  const int row = 4;
  const QDate day = QLocale::system().toDate(Cell(daysGrid, row, 0), QLocale::ShortFormat);
  daysGrid->setFocus();
  daysGrid->setCurrentIndex(daysGrid->model()->index(row, 0));
  QTest::keyClick(daysGrid, Qt::Key_Return);
  Wait(*w);
  EXPECT_EQ(w->Period(), HistoryPeriod::Day);
  EXPECT_EQ(w->Span().first.day(), day.day());
  EXPECT_EQ(w->Span().first.month(), 3);

  for (HistoryPeriod period : {HistoryPeriod::Week, HistoryPeriod::Month, HistoryPeriod::Year, HistoryPeriod::All,
                               HistoryPeriod::Day, HistoryPeriod::Month}) {
    Show(*w, period, QDate(2024, 3, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(w->width(), width) << "period " << int(period);
  }
  if (qEnvironmentVariableIsSet("KESTROVA_SCREENSHOT_DIR")) {
    const QString folder = qEnvironmentVariable("KESTROVA_SCREENSHOT_DIR");
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + "/history-month-statistics.png"));
    FindControl<QTabWidget>(*w, "HistoryPages")->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->grab().save(folder + "/history-month-days.png"));
  }
}

// The period's heading and the months of the time axis are in the station's
// language, whatever the system's.
TEST_F(HistoryWindowTest, HeadingsAndMonthsFollowTheStationsLanguage) {
  Write(Rows(QDate(2024, 3, 1), QDate(2024, 3, 3), 3600));
  language::SetCurrentLanguage(language::kDutchName.toString());
  auto w = Open();
  w->ApplyLanguage();
  Show(*w, HistoryPeriod::Month, QDate(2024, 3, 2));
  EXPECT_EQ(FindControl<QLabel>(*w, "PeriodPanel")->text(), "maart 2024");
  Show(*w, HistoryPeriod::Day, QDate(2024, 3, 2));
  EXPECT_TRUE(FindControl<QLabel>(*w, "PeriodPanel")->text().contains("maart"))
      << FindControl<QLabel>(*w, "PeriodPanel")->text().toStdString();
  auto* graph = FindControl<station::history::HistoryGraphView>(*w, "PressureGraph");
  EXPECT_EQ(graph->AxisLocale().language(), QLocale::Dutch);
  const double year0 = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
  const double year1 = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
  QStringList months;
  for (const auto& t : station::pictures::TimeTicks(year0, year1, 7, graph->AxisLocale())) months << t.label;
  EXPECT_TRUE(months.join(' ').contains("mrt")) << months.join(' ').toStdString();
  language::SetCurrentLanguage(language::kEnglishName.toString());
  w->ApplyLanguage();
  Show(*w, HistoryPeriod::Month, QDate(2024, 3, 2));
  EXPECT_EQ(FindControl<QLabel>(*w, "PeriodPanel")->text(), "March 2024");
}

// The band is drawn between the lowest and the highest value of each bucket,
// the mean as a line, and a bucket missing leaves a gap; a year's axis is
// labelled by months, a decade's by years.
TEST(HistoryPainter, BandsMeanAndGapsAndCalendarTicks) {
  const QDateTime day0 = QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime);
  const double t0 = day0.toMSecsSinceEpoch(), hour = 3600e3;
  station::pictures::HistorySeries series;
  series.fromMs = t0;
  series.toMs = t0 + 24 * hour;
  // Hours 0..5 and 12..17, nothing between.
  for (int h : {0, 1, 2, 3, 4, 5, 12, 13, 14, 15, 16, 17})
    series.bands.push_back({t0 + h * hour, t0 + (h + 1) * hour, 1000, 1005, 1010});
  station::pictures::HistoryPainter painter;
  const QSize size(600, 300);
  const QImage image = painter.Render(size, series, 0xFFFF0000);
  const QRectF area = painter.PlotArea(size, series);
  const auto x = [&](double ms) {
    return int(area.left() + (ms - series.fromMs) / (series.toMs - series.fromMs) * area.width());
  };
  const auto y = [&](double v) {
    const auto r = station::pictures::HistoryRanges(series);
    return int(area.bottom() - (v - r.y0) / (r.y1 - r.y0) * area.height());
  };
  // Between the value grid's lines (every 2 hPa).
  const QColor inBand = image.pixelColor(x(t0 + 2.25 * hour), y(1003));
  EXPECT_GT(inBand.red(), 200);
  EXPECT_LT(inBand.green(), 230) << "tinted by the band";
  const QColor onMean = image.pixelColor(x(t0 + 2.25 * hour), y(1005));
  EXPECT_GT(onMean.red(), 200);
  EXPECT_LT(onMean.green(), 120) << "the mean line";
  const QColor inGap = image.pixelColor(x(t0 + 9 * hour), y(1003));
  EXPECT_GT(inGap.green(), 240) << "no band where no bucket is";

  const double year0 = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
  const double year1 = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
  const auto months = station::pictures::TimeTicks(year0, year1, 7);
  ASSERT_EQ(months.size(), 7u);  // January to January, every two months
  for (const auto& t : months) EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(qint64(t.msecs)).date().day(), 1);
  EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(qint64(months[1].msecs)).date(), QDate(2024, 3, 1));
  const double decade1 = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
  const double decade0 = QDateTime(QDate(2015, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
  QStringList years;
  for (const auto& t : station::pictures::TimeTicks(decade0, decade1, 7)) years << t.label;
  EXPECT_EQ(years, (QStringList{"2016", "2018", "2020", "2022", "2024"}));
}

}  // namespace
}  // namespace kestrova::testing
