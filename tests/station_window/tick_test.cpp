// The tick on the real windows: it re-arms its timer whatever happens inside,
// closes the day at midnight into the data folder, survives an unplug, and a
// replug restarts the smoothing but not the trend arrows.
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QThread>

#include "platform/usb/usb_watcher.h"
#include "station/list/list_files.h"
#include "station/pictures/trend_arrows.h"
#include "tests/station_window/station_fixture.h"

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
  ASSERT_TRUE(ticks_.Armed());
  // A tick outside the minute 00:00, as there always is one before midnight.
  TickAt(At(6, 9, 5, 1));
  int commands = 0;
  switch (c.arrange) {
    case Arrange::Nothing: break;
    case Arrange::DataFolderBecomesFile:
      ASSERT_TRUE(QDir(DocumentsFolder()).removeRecursively());
      PutFileAt(Home() + "/Documents/Kestrova");
      break;
    case Arrange::FtpEveryTenSeconds:
      FindControl<platform::widgets::RadioGroup>(windows_->form2, "RadioGroup1")->setItemIndex(0);
      break;
    case Arrange::SensorThrows: onCommand_ = [] { throw std::runtime_error("the bus failed"); }; break;
    case Arrange::PulledOutMidReading:
      // The unplug notice comes while the reading waits for the sensor.
      onCommand_ = [&] {
        if (commands++ == 0) {
          QMetaObject::invokeMethod(
              &Core(), [this] { Core().UsbRemoval(sensor::kSensorVendorId, sensor::kSensorProductId); },
              Qt::QueuedConnection);
          QThread::msleep(50);
        }
      };
      break;
  }

  TickAt(c.at);
  // A pulled-out sensor stops the timer until one is plugged in again.
  EXPECT_EQ(ticks_.Armed(), c.arrange != Arrange::PulledOutMidReading);
  EXPECT_EQ(DataRows(), c.rows);
  EXPECT_TRUE(dialogs_.Calls().isEmpty()) << dialogs_.LastCall().text.toStdString();

  if (c.arrange == Arrange::PulledOutMidReading) {
    // The reading under way was kept; nothing is measured without a sensor.
    EXPECT_TRUE(!Core().SensorFound());
    TickAt(c.at.addSecs(5));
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

using TickTiming = StationWindowTest;

// Two ticks in one wall-clock second (a timer firing early, the wall clock
// out of phase with it) measure once; each tick arms the next
// for 30 ms into the next second, from the clock read at its end.
TEST_F(TickTiming, OneTickPerSecondArmedForJustAfterTheNextSecondBegins) {
  WriteSettings(QuickSettings());
  AddSensor();
  Start();

  const struct {
    int second, ms;
    int rows;        // data rows after the tick
    int nextTickMs;  // Timer1's delay after the tick
  } ticks[] = {
      {0, 20, 1, 1010},                    // due
      {0, 990, 1, 40},                     // the same second again: nothing
      {1, 30, 1, 1000}, {5, 560, 2, 470},  // late in its second, still measured
      {5, 980, 2, 50},  {10, 0, 3, 1030},
  };
  for (const auto& t : ticks) {
    SCOPED_TRACE(std::to_string(t.second) + "." + std::to_string(t.ms));
    TickAt(At(6, 9, 5, t.second).addMSecs(t.ms));
    EXPECT_EQ(DataRows(), t.rows);
    EXPECT_TRUE(ticks_.Armed());
    EXPECT_EQ(ticks_.DelayMs(), t.nextTickMs);
  }
  const QStringList stamps = {Core().List().Row(0)[station::kColumnDateTime],
                              Core().List().Row(1)[station::kColumnDateTime],
                              Core().List().Row(2)[station::kColumnDateTime]};
  EXPECT_TRUE(stamps[0].endsWith("9.05.00") && stamps[1].endsWith("9.05.05") && stamps[2].endsWith("9.05.10"))
      << stamps.join(" | ").toStdString();
}

measurement::Trend ShownTrend(const station::charts::StationChart& chart) {
  const QImage shown = chart.TrendArrow()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  using measurement::Trend;
  for (Trend t : {Trend::Up, Trend::Right, Trend::Down}) {
    if (station::pictures::ArrowImage(t).convertToFormat(QImage::Format_ARGB32) == shown) return t;
  }
  ADD_FAILURE() << "no trend arrow shown";
  return measurement::Trend::Right;
}

using Plugging = StationWindowTest;

TEST_F(Plugging, ReplugRestartsSmoothingButKeepsTheTrendReference) {
  WriteSettings(QuickSettings("Smoothing=1\r\n"));
  AddSensor();
  Start();
  station::Station& w = Core();

  SetTruth(1010.0, 20.0);
  TickAt(At(6, 9, 5, 0));
  SetTruth(1012.0, 20.0);
  TickAt(At(6, 9, 5, 5));
  ASSERT_EQ(Core().PressureGraph().Count(), 2);
  EXPECT_NEAR(Core().PressureGraph().Series().values[1], 1011.0, 0.05) << "smoothed over two";
  EXPECT_EQ(ShownTrend(*FindControl<station::charts::StationChart>(Form1(), "Chart1")), measurement::Trend::Up);

  // Another device coming and going changes nothing.
  w.UsbRemoval(0x046D, 0xC52B);
  EXPECT_TRUE(ticks_.Armed());
  EXPECT_TRUE(w.SensorOpen());

  w.UsbRemoval(sensor::kSensorVendorId, sensor::kSensorProductId);
  EXPECT_FALSE(ticks_.Armed());
  EXPECT_FALSE(w.SensorOpen());
  w.UsbArrival(sensor::kSensorVendorId, sensor::kSensorProductId);
  WaitForTheSensor();
  EXPECT_TRUE(ticks_.Armed());
  EXPECT_TRUE(w.SensorOpen());

  // The first pressure after the replug is not smoothed with the old ones
  // (that would give 1010.8), and its arrow compares with the 1011.0 shown
  // before the unplug, not with a fresh 0.
  SetTruth(1010.4, 20.0);
  TickAt(At(6, 9, 5, 10));
  ASSERT_EQ(Core().PressureGraph().Count(), 3);
  EXPECT_NEAR(Core().PressureGraph().Series().values[2], 1010.4, 0.05);
  EXPECT_EQ(ShownTrend(*FindControl<station::charts::StationChart>(Form1(), "Chart1")), measurement::Trend::Down);
  EXPECT_EQ(ShownTrend(*FindControl<station::charts::StationChart>(Form1(), "Chart2")), measurement::Trend::Right);
  EXPECT_TRUE(dialogs_.Calls().isEmpty());
}

TEST_F(Plugging, SensorPluggedInAfterAStartWithoutOneStartsTheCycle) {
  WriteSettings(QuickSettings());
  Start();
  ASSERT_EQ(dialogs_.Calls().size(), 1);  // the no-sensor warning
  ASSERT_FALSE(ticks_.Armed());

  AddSensor();
  Core().UsbArrival(sensor::kSensorVendorId, sensor::kSensorProductId);
  WaitForTheSensor();
  EXPECT_TRUE(Core().SensorOpen());
  EXPECT_TRUE(ticks_.Armed());
  TickAt(At(6, 9, 5, 0));
  EXPECT_EQ(DataRows(), 1);
  EXPECT_NEAR(Core().PressureGraph().Series().values[0], 1013.25, 0.05);
  EXPECT_EQ(dialogs_.Calls().size(), 1) << "warned once, at the start";
}

// A sensor that goes away without a removal notice: no watch event comes,
// and every reading through the old handle fails. After three failed
// measurements in a row the station closes it and searches again, at every
// failed measurement after that, until a sensor answers.
TEST_F(Plugging, SimulatorKilledWithoutANoticeIsFoundAgainWhenANewOneAppears) {
  const QString dir = Home() + "/sim";
  ASSERT_TRUE(QDir().mkpath(dir));
  UseSimulatedSensors(dir);
  SimulatorProcess sim;
  ASSERT_TRUE(sim.Start(dir.toStdString())) << sim.Error();
  WriteSettings(QuickSettings());
  watchUsb_ = false;  // nothing will tell the window what happens
  Start();
  station::Station& w = Core();
  ASSERT_TRUE(w.SensorOpen());
  TickAt(At(6, 9, 5, 0));
  ASSERT_EQ(DataRows(), 1);

  sim.Stop(SIGKILL);  // its entry stays behind
  for (int s : {5, 10}) TickAt(At(6, 9, 5, s));
  EXPECT_TRUE(w.SensorOpen()) << "two failures are not enough";
  TickAt(At(6, 9, 5, 15));
  EXPECT_FALSE(w.SensorOpen()) << "closed; the search found no live sensor";
  EXPECT_TRUE(ticks_.Armed());
  TickAt(At(6, 9, 5, 20));
  EXPECT_FALSE(w.SensorOpen());

  ASSERT_TRUE(sim.Start(dir.toStdString())) << sim.Error();
  TickAt(At(6, 9, 5, 25));  // fails, searches, finds the new one
  EXPECT_TRUE(w.SensorOpen());
  TickAt(At(6, 9, 5, 30));
  TickAt(At(6, 9, 5, 35));
  EXPECT_EQ(DataRows(), 3);
  EXPECT_NEAR(Core().PressureGraph().Series().values[2], 1013.25, 1.0);
  EXPECT_TRUE(ticks_.Armed());
  EXPECT_TRUE(dialogs_.Calls().isEmpty()) << dialogs_.LastCall().text.toStdString();
}

TEST_F(Plugging, DeviceThatStopsAnsweringIsClosedAndOpenedAgain) {
  WriteSettings(QuickSettings());
  AddSensor();
  Start();
  TickAt(At(6, 9, 5, 0));
  ASSERT_EQ(DataRows(), 1);
  auto& answer = hid_.specs[kSensorPath].answer;
  const auto answering = answer;
  answer = [](const Report&) -> std::optional<Report> { return std::nullopt; };
  const int opens = hid_.opens;
  for (int s : {5, 10}) TickAt(At(6, 9, 5, s));
  EXPECT_EQ(hid_.opens, opens);
  TickAt(At(6, 9, 5, 15));
  EXPECT_GT(hid_.opens, opens) << "searched and opened again";
  EXPECT_TRUE(Core().SensorOpen());

  // Answering again. The reopened device still owes the answers of its
  // unanswered start-up commands, and an answer is never taken for another
  // command's: until those are taken as lost, or the failures close the
  // device once more and a fresh open starts clean, no reading is made -
  // never a wrong one.
  answer = answering;
  int second = 20;
  for (; second <= 40 && DataRows() < 2; second += 5) TickAt(At(6, 9, 5, second));
  ASSERT_EQ(DataRows(), 2) << "rows resume within four measurements";
  EXPECT_NEAR(Core().PressureGraph().Series().values[1], 1013.25, 0.05);
  EXPECT_TRUE(ticks_.Armed());
}

using DayChange = StationWindowTest;

TEST_F(DayChange, MidnightSavesTheEndingDayThenStartsTheNewOne) {
  WriteSettings(QuickSettings());
  AddSensor();
  now_ = At(5, 23, 59, 50);
  Start();
  TickAt(At(5, 23, 59, 55));
  TickAt(At(6, 0, 0, 0));

  const QString folder = Core().DataFolder();
  ExpectGraphPicture(folder + "P_5-3-2013.png");
  ExpectGraphPicture(folder + "T_5-3-2013.png");
  const QByteArray list = ReadAll(folder + "5-3-2013.txt");
  EXPECT_EQ(list.count("\r\n"), 1) << list.toStdString();
  EXPECT_TRUE(list.contains("23.59.55")) << list.toStdString();

  // The 00:00:00 measurement is the new day's row 1 and first point.
  ASSERT_EQ(DataRows(), 1);
  EXPECT_EQ(Core().List().Row(0)[station::kColumnNr], "1");
  EXPECT_TRUE(Core().List().Row(0)[station::kColumnDateTime].endsWith("  0.00.00"));
  EXPECT_EQ(Core().PressureGraph().Count(), 1);
  EXPECT_EQ(measurement::MakeDayText(Core().Day()), "6-3-2013");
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
  ASSERT_TRUE(station::WriteListText(out, Core().List().Rows()));
  EXPECT_EQ(DataRows(), 3);
  const QByteArray written = out.data();
  EXPECT_EQ(written.count("\r\n"), 2) << written.toStdString();
  EXPECT_FALSE(written.contains("9.05.10"));
  EXPECT_EQ(written, station::ListTextBytes(Core().List().Rows().mid(0, 2)));
}

using ListScrolling = StationWindowTest;

// "Autoscroll" makes every new row the current, selected row at the bottom
// of the view; "Stop scrolling" leaves the selection and the view alone.
TEST_F(ListScrolling, AutoscrollFollowsNewRowsStopScrollingStays) {
  WriteSettings(QuickSettings());
  AddSensor();
  Start();
  station::TForm1& w = Form1();
  QTableView* grid = FindControl<QTableView>(w, "StringGrid1");
  QAction* autoscroll = FindControl<QAction>(w, "Meten1");
  QAction* stopScrolling = FindControl<QAction>(w, "Pauze1");
  ASSERT_TRUE(grid && autoscroll && stopScrolling);
  FindControl<QTabWidget>(w, "PageControl1")->setCurrentWidget(FindControl<QWidget>(w, "TabSheet2"));
  QApplication::processEvents();
  ASSERT_TRUE(autoscroll->isChecked());
  for (int row = 0; row < 60; ++row) Core().Record().Add({QDateTime(QDate(2013, 3, 6), QTime(9, 0, 0)), 1013.0, 20.0});
  QApplication::processEvents();
  QScrollBar* bar = grid->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "more rows than the page shows";

  TickAt(At(6, 9, 5, 0));
  QApplication::processEvents();
  EXPECT_EQ(grid->currentIndex().row(), 60);
  EXPECT_EQ(grid->selectionModel()->selectedRows(), QModelIndexList{Core().List().index(60, 0)});
  EXPECT_EQ(bar->value(), bar->maximum());

  stopScrolling->trigger();
  EXPECT_FALSE(autoscroll->isChecked());
  grid->setCurrentIndex(Core().List().index(3, 0));
  grid->scrollToTop();
  TickAt(At(6, 9, 5, 5));
  TickAt(At(6, 9, 5, 10));
  QApplication::processEvents();
  EXPECT_EQ(DataRows(), 63);
  EXPECT_EQ(grid->currentIndex().row(), 3);
  EXPECT_EQ(grid->selectionModel()->selectedRows(), QModelIndexList{Core().List().index(3, 0)});
  EXPECT_EQ(bar->value(), 0);

  autoscroll->trigger();
  EXPECT_FALSE(stopScrolling->isChecked());
  TickAt(At(6, 9, 5, 15));
  QApplication::processEvents();
  EXPECT_EQ(grid->currentIndex().row(), 63);
  EXPECT_EQ(bar->value(), bar->maximum());
}

}  // namespace
}  // namespace kestrova::testing
