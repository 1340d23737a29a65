// The tick on the real windows: it re-arms its timer whatever happens inside,
// closes the day at midnight into the data folder, survives an unplug, and a
// replug restarts the smoothing but not the trend arrows.
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include "list_files.h"
#include "station_fixture.h"
#include "trend_arrows.h"

namespace kestrova::testing {
namespace {

enum class Arrange { Nothing, DataFolderBecomesFile, FtpEveryTenSeconds, SensorThrows, PulledOutMidReading };

struct RearmCase {
  const char* name;
  Arrange arrange;
  QDateTime at;
  int rows;  // data rows after the tick
};

void PrintTo(const RearmCase& c, std::ostream* os) { *os << c.name; }

class TickRearm : public StationWindowTest, public ::testing::WithParamInterface<RearmCase> {};

TEST_P(TickRearm, TimerIsArmedAgainAfterEveryTick) {
  const RearmCase& c = GetParam();
  WriteSettings(QuickSettings());
  AddSensor();
  Start();
  ASSERT_TRUE(form1().Timer1->isActive());
  // A tick outside the minute 00:00, as there always is one before midnight.
  TickAt(At(6, 9, 5, 1));
  int commands = 0;
  switch (c.arrange) {
    case Arrange::Nothing: break;
    case Arrange::DataFolderBecomesFile:
      ASSERT_TRUE(QDir(DocumentsFolder()).removeRecursively());
      PutFileAt(Home() + "/Documents/Kestrova");
      break;
    case Arrange::FtpEveryTenSeconds: windows_->form2.RadioGroup1->setItemIndex(0); break;
    case Arrange::SensorThrows:
      onCommand_ = [] { throw std::runtime_error("the bus failed"); };
      break;
    case Arrange::PulledOutMidReading:
      // The unplug notice is handled while the reading waits for the sensor.
      onCommand_ = [&] {
        if (commands++ == 0) form1().UsbRemoval("0C45", "7405");
      };
      break;
  }

  TickAt(c.at);
  EXPECT_TRUE(form1().Timer1->isActive());
  EXPECT_EQ(DataRows(), c.rows);
  EXPECT_TRUE(dialogs_.calls().isEmpty()) << dialogs_.lastCall().text.toStdString();

  if (c.arrange == Arrange::PulledOutMidReading) {
    // Later ticks run on without a sensor until it is plugged in again.
    EXPECT_TRUE(form1().Sensor().Path().empty());
    TickAt(c.at.addSecs(5));
    EXPECT_TRUE(form1().Timer1->isActive());
    EXPECT_EQ(DataRows(), c.rows);
  }
  if (c.arrange == Arrange::FtpEveryTenSeconds) {
    // Drawn in the tick, written as PNG files off it.
    for (const char* name : {"Pressure.png", "Temperature.png", "Barometer.png", "Thermometer.png"}) {
      const QString path = Home() + "/run/kestrova/" + name;
      EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(path); }, 5000)) << name;
      EXPECT_FALSE(QImage(path, "png").isNull()) << name;
    }
  }
}

const RearmCase kRearmCases[] = {
    {"MeasurementDue", Arrange::Nothing, At(6, 9, 5, 0), 1},
    {"NothingDue", Arrange::Nothing, At(6, 9, 5, 1), 0},
    {"DayChangeIntoAFileInsteadOfAFolder", Arrange::DataFolderBecomesFile, At(7, 0, 0, 0), 1},
    {"FtpPicturesDue", Arrange::FtpEveryTenSeconds, At(6, 9, 5, 10), 1},
    {"SensorLayerThrows", Arrange::SensorThrows, At(6, 9, 5, 0), 0},
    {"SensorPulledOutDuringTheReading", Arrange::PulledOutMidReading, At(6, 9, 5, 0), 1},
};

INSTANTIATE_TEST_SUITE_P(Station, TickRearm, ::testing::ValuesIn(kRearmCases),
                         [](const auto& info) { return std::string(info.param.name); });

charts::Trend ShownTrend(const charts::StationChart& chart) {
  const QImage shown = chart.trendArrow()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  for (charts::Trend t : {charts::Trend::Up, charts::Trend::Right, charts::Trend::Down}) {
    if (charts::ArrowImage(t).convertToFormat(QImage::Format_ARGB32) == shown) return t;
  }
  ADD_FAILURE() << "no trend arrow shown";
  return charts::Trend::Right;
}

using Plugging = StationWindowTest;

TEST_F(Plugging, ReplugRestartsSmoothingButKeepsTheTrendReference) {
  WriteSettings(QuickSettings("Smoothing=1\r\n"));
  AddSensor();
  Start();
  station::TForm1& w = form1();

  SetTruth(1010.0, 20.0);
  TickAt(At(6, 9, 5, 0));
  SetTruth(1012.0, 20.0);
  TickAt(At(6, 9, 5, 5));
  ASSERT_EQ(w.Chart1->count(), 2);
  EXPECT_NEAR(w.Chart1->value(1), 1011.0, 0.05) << "smoothed over two";
  EXPECT_EQ(ShownTrend(*w.Chart1), charts::Trend::Up);

  // Another device coming and going changes nothing.
  w.UsbRemoval("046D", "C52B");
  EXPECT_TRUE(w.Timer1->isActive());
  EXPECT_TRUE(w.Sensor().IsOpen());

  w.UsbRemoval("0C45", "7405");
  EXPECT_FALSE(w.Timer1->isActive());
  EXPECT_FALSE(w.Sensor().IsOpen());
  w.UsbArrival("0C45", "7405");
  EXPECT_TRUE(w.Timer1->isActive());
  EXPECT_TRUE(w.Sensor().IsOpen());

  // The first pressure after the replug is not smoothed with the old ones
  // (that would give 1010.8), and its arrow compares with the 1011.0 shown
  // before the unplug, not with a fresh 0.
  SetTruth(1010.4, 20.0);
  TickAt(At(6, 9, 5, 10));
  ASSERT_EQ(w.Chart1->count(), 3);
  EXPECT_NEAR(w.Chart1->value(2), 1010.4, 0.05);
  EXPECT_EQ(ShownTrend(*w.Chart1), charts::Trend::Down);
  EXPECT_EQ(ShownTrend(*w.Chart2), charts::Trend::Right);
  EXPECT_TRUE(dialogs_.calls().isEmpty());
}

TEST_F(Plugging, SensorPluggedInAfterAStartWithoutOneStartsTheCycle) {
  WriteSettings(QuickSettings());
  Start();
  ASSERT_EQ(dialogs_.calls().size(), 1);  // the no-sensor warning
  ASSERT_FALSE(form1().Timer1->isActive());

  AddSensor();
  form1().UsbArrival("0C45", "7405");
  EXPECT_TRUE(form1().Sensor().IsOpen());
  EXPECT_TRUE(form1().Timer1->isActive());
  TickAt(At(6, 9, 5, 0));
  EXPECT_EQ(DataRows(), 1);
  EXPECT_NEAR(form1().Chart1->value(0), 1013.25, 0.05);
  EXPECT_EQ(dialogs_.calls().size(), 1) << "warned once, at the start";
}

using DayChange = StationWindowTest;

TEST_F(DayChange, MidnightSavesTheEndingDayThenStartsTheNewOne) {
  WriteSettings(QuickSettings());
  AddSensor();
  now_ = At(5, 23, 59, 50);
  Start();
  TickAt(At(5, 23, 59, 55));
  TickAt(At(6, 0, 0, 0));

  const QString folder = form1().DataFolder;
  ExpectGraphPicture(folder + "P_5-3-2013.png");
  ExpectGraphPicture(folder + "T_5-3-2013.png");
  const QByteArray list = ReadAll(folder + "5-3-2013.txt");
  EXPECT_EQ(list.count("\r\n"), 1) << list.toStdString();
  EXPECT_TRUE(list.contains("23.59.55")) << list.toStdString();

  // The 00:00:00 measurement is the new day's row 1 and first point.
  ASSERT_EQ(DataRows(), 1);
  EXPECT_EQ(form1().List().Row(0)[station::kColumnNr], "1");
  EXPECT_TRUE(form1().List().Row(0)[station::kColumnDateTime].endsWith("  0.00.00"));
  EXPECT_EQ(form1().Chart1->count(), 1);
  EXPECT_EQ(form1().DayText(), "6-3-2013");
  EXPECT_FALSE(QFileInfo::exists(folder + "6-3-2013.txt"));
}

// A QBuffer that runs `hook` once, after the first line has been written.
class InterruptedBuffer : public QBuffer {
 public:
  std::function<void()> hook;

 protected:
  qint64 writeData(const char* data, qint64 length) override {
    const qint64 n = QBuffer::writeData(data, length);
    if (hook) std::exchange(hook, nullptr)();
    return n;
  }
};

using ListSave = StationWindowTest;

TEST_F(ListSave, HoldsTheRowsThatExistedWhenItBegan) {
  WriteSettings(QuickSettings());
  AddSensor();
  Start();
  TickAt(At(6, 9, 5, 0));
  TickAt(At(6, 9, 5, 5));

  // A tick comes in while the save is under way, as it may while a writer
  // lets the window's events run; the file keeps to the rows of its start.
  InterruptedBuffer out;
  out.open(QIODevice::WriteOnly);
  out.hook = [this] { TickAt(At(6, 9, 5, 10)); };
  ASSERT_TRUE(station::WriteListText(out, form1().List().Rows()));
  EXPECT_EQ(DataRows(), 3);
  const QByteArray written = out.data();
  EXPECT_EQ(written.count("\r\n"), 2) << written.toStdString();
  EXPECT_FALSE(written.contains("9.05.10"));
  EXPECT_EQ(written, station::ListTextBytes(form1().List().Rows().mid(0, 2)));
}

using ListScrolling = StationWindowTest;

// "Autoscroll" makes every new row the current, selected row at the bottom
// of the view; "Stop scrolling" leaves the selection and the view alone.
TEST_F(ListScrolling, AutoscrollFollowsNewRowsStopScrollingStays) {
  WriteSettings(QuickSettings());
  AddSensor();
  Start();
  station::TForm1& w = form1();
  w.PageControl1->setCurrentWidget(w.TabSheet2);
  QApplication::processEvents();
  ASSERT_TRUE(w.Meten1->isChecked());
  for (int row = 0; row < 60; ++row) w.AppendListRow("9.00.00", 1013.0, 20.0, QDate(2013, 3, 6));
  QApplication::processEvents();
  QScrollBar* bar = w.StringGrid1->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "more rows than the page shows";

  TickAt(At(6, 9, 5, 0));
  QApplication::processEvents();
  EXPECT_EQ(w.StringGrid1->currentIndex().row(), 60);
  EXPECT_EQ(w.StringGrid1->selectionModel()->selectedRows(), QModelIndexList{w.List().index(60, 0)});
  EXPECT_EQ(bar->value(), bar->maximum());

  w.Pauze1->trigger();
  EXPECT_FALSE(w.Meten1->isChecked());
  w.StringGrid1->setCurrentIndex(w.List().index(3, 0));
  w.StringGrid1->scrollToTop();
  TickAt(At(6, 9, 5, 5));
  TickAt(At(6, 9, 5, 10));
  QApplication::processEvents();
  EXPECT_EQ(DataRows(), 63);
  EXPECT_EQ(w.StringGrid1->currentIndex().row(), 3);
  EXPECT_EQ(w.StringGrid1->selectionModel()->selectedRows(), QModelIndexList{w.List().index(3, 0)});
  EXPECT_EQ(bar->value(), 0);

  w.Meten1->trigger();
  EXPECT_FALSE(w.Pauze1->isChecked());
  TickAt(At(6, 9, 5, 15));
  QApplication::processEvents();
  EXPECT_EQ(w.StringGrid1->currentIndex().row(), 63);
  EXPECT_EQ(bar->value(), bar->maximum());
}

}  // namespace
}  // namespace kestrova::testing
