#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "measurement/measurement_text.h"
#include "station/cycle/measurement_cycle.h"

namespace kestrova::station {
namespace {

TEST(PressureHistory, SmoothsOverTheFilledPart) {
  const struct {
    const char* name;
    std::vector<double> pushes;
    double smoothed;
  } cases[] = {
      {"one value", {1010.0}, 1010.0},
      {"two values", {1010.0, 1012.0}, 1011.0},
      {"three values", {1010.0, 1011.0, 1012.0}, 1011.0},
      {"four values", {1010.0, 1011.0, 1012.0, 1017.0}, 1012.5},
      {"five: the oldest has gone", {900.0, 1010.0, 1011.0, 1012.0, 1017.0}, 1012.5},
      {"a gap in the middle is not smoothed", {1010.0, 0.0, 1012.0, 1013.0}, 1013.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PressureHistory h;
    for (double p : c.pushes) h.Push(p);
    EXPECT_DOUBLE_EQ(h.Smoothed(), c.smoothed);
  }
}

// Records what the cycle asks of the station; readings come at once, or are
// held back until the test lets them through.
class FakeHost : public CycleHost {
 public:
  CycleSettings settings{1, 1, false, -1, -1};
  std::vector<double> pressures{1013.0};  // one per reading, repeated at the end
  std::vector<double> temperatures{20.0};
  bool sensorOpen = true;
  SensorOffsets offsets;
  std::vector<std::string> log;
  std::vector<Measurement> shown;
  bool failSaveDay = false, failUpload = false;
  bool holdReadings = false;
  std::vector<ReadingDone> held;
  std::size_t next = 0;

  CycleSettings TickSettings() override { return settings; }
  void RequestReading(int, ReadingDone done) override {
    log.push_back("read");
    held.push_back(std::move(done));
    if (!holdReadings) Release();
  }
  // Answers the readings asked for so far.
  void Release() {
    auto answers = std::move(held);
    held.clear();
    for (auto& done : answers) {
      if (!sensorOpen) {
        done(std::nullopt, offsets);
        continue;
      }
      const std::size_t i = std::min(next++, pressures.size() - 1);
      done(SensorReading{pressures[i], temperatures[std::min(i, temperatures.size() - 1)]}, offsets);
    }
  }
  void CloseDay(const QDate& day, const QDate& newDay) override {
    log.push_back("close " + day.toString("d-M-yyyy").toStdString() + " for " +
                  newDay.toString("d-M-yyyy").toStdString());
    if (failSaveDay) throw std::runtime_error("disk full");
  }
  void ShowMeasurement(const Measurement& m) override {
    log.push_back("measure " + measurement::TimeText(m.time.time()).toStdString());
    shown.push_back(m);
  }
  void UploadPictures() override {
    log.push_back("ftp");
    if (failUpload) throw std::runtime_error("upload");
  }
  void SendObservation() override { log.push_back("wu"); }
};

QDateTime At(int day, int h, int m, int s, int ms = 0) { return QDateTime(QDate(2013, 3, day), QTime(h, m, s, ms)); }

class Cycle : public ::testing::Test {
 protected:
  FakeHost host;
  MeasurementCycle cycle{host};
};

TEST_F(Cycle, SkippedSecondIsNotMadeUp) {
  // Ticks a little over a second apart; one jumps from :09.9 to :11.0.
  for (const auto& t :
       {At(6, 9, 5, 0), At(6, 9, 5, 1, 50), At(6, 9, 5, 9, 900), At(6, 9, 5, 11), At(6, 9, 5, 20, 10)}) {
    cycle.Tick(t);
  }
  EXPECT_EQ(host.log, (std::vector<std::string>{"read", "measure 9.05.00", "read", "measure 9.05.20"}));
}

TEST_F(Cycle, DayClosesOnceAtMidnightBeforeTheFirstMeasurement) {
  host.settings.measurementIndex = 4;  // every minute
  cycle.SetDay(QDate(2013, 3, 5));
  cycle.Tick(At(5, 23, 59, 0));
  cycle.Tick(At(6, 0, 0, 0));
  cycle.Tick(At(6, 0, 0, 1));
  cycle.Tick(At(6, 0, 1, 0));
  EXPECT_EQ(host.log, (std::vector<std::string>{"read", "measure 23.59.00", "close 5-3-2013 for 6-3-2013", "read",
                                                "measure 0.00.00", "read", "measure 0.01.00"}));
  EXPECT_EQ(cycle.Day(), QDate(2013, 3, 6));
}

TEST_F(Cycle, StartInTheMidnightMinuteClosesNoDay) {
  cycle.SetDay(QDate(2013, 3, 6));  // start-up at 00:00:30
  cycle.Tick(At(6, 0, 0, 31));
  cycle.Tick(At(6, 0, 1, 2));
  cycle.Tick(At(7, 0, 0, 3));
  EXPECT_EQ(host.log, (std::vector<std::string>{"close 6-3-2013 for 7-3-2013"}));
}

// A laptop asleep over midnight, an NTP step or a clock set by hand: the day
// changes at the first tick of a later date, whatever minute it is, and once.
TEST(CycleDays, TheDayChangesWhenTheDateMovesOnWhateverTheMinute) {
  const struct Case {
    const char* name;
    std::vector<QDateTime> ticks;
    std::vector<std::string> log;
    QDate day;
  } cases[] = {
      {"slept through 00:00",
       {At(6, 23, 59, 59), At(7, 0, 1, 0), At(7, 0, 2, 0)},
       {"close 6-3-2013 for 7-3-2013"},
       QDate(2013, 3, 7)},
      {"jumped two days", {At(6, 12, 0, 0), At(8, 9, 30, 0)}, {"close 6-3-2013 for 8-3-2013"}, QDate(2013, 3, 8)},
      {"set back across midnight", {At(7, 0, 0, 5), At(6, 23, 59, 50), At(7, 0, 0, 6)}, {}, QDate(2013, 3, 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.settings.measurementIndex = -1;
    MeasurementCycle cycle(host);
    cycle.SetDay(c.ticks.front().date());
    for (const QDateTime& t : c.ticks) cycle.Tick(t);
    EXPECT_EQ(host.log, c.log);
    EXPECT_EQ(cycle.Day(), c.day);
  }
}

// The uploads of a tick that also measures go out once the measurement is
// there, so they carry it.
TEST_F(Cycle, UploadsOfATickFollowItsMeasurement) {
  host.settings = {1, 1, false, 0, 1};  // measure, FTP and WU all due at 9:05:00
  host.holdReadings = true;
  cycle.Tick(At(6, 9, 5, 0));
  EXPECT_EQ(host.log, (std::vector<std::string>{"read"}));
  host.Release();
  EXPECT_EQ(host.log, (std::vector<std::string>{"read", "measure 9.05.00", "ftp", "wu"}));
}

TEST_F(Cycle, FailedDaySaveStillStartsTheNewDay) {
  host.failSaveDay = true;
  host.settings.measurementIndex = 4;
  cycle.SetDay(QDate(2013, 3, 5));
  cycle.Tick(At(6, 0, 0, 0));
  EXPECT_EQ(host.log, (std::vector<std::string>{"close 5-3-2013 for 6-3-2013", "read", "measure 0.00.00"}));
  EXPECT_EQ(cycle.Day(), QDate(2013, 3, 6));
}

TEST_F(Cycle, FailedUploadDoesNotStopTheRest) {
  host.settings = {1, 1, false, 0, 1};  // measure, FTP and WU all due at 9:05:00
  host.failUpload = true;
  cycle.Tick(At(6, 9, 5, 0));
  EXPECT_EQ(host.log, (std::vector<std::string>{"read", "measure 9.05.00", "ftp", "wu"}));
}

TEST_F(Cycle, OffsetsSmoothingAndTrends) {
  host.settings.smoothing = true;
  host.offsets = {1.0, -0.5};
  host.pressures = {1010.0, 1012.0, 1012.0, 1006.0};
  host.temperatures = {0.5, 0.5, 0.0, -1.0};
  for (int s : {0, 10, 20, 30}) cycle.Tick(At(6, 9, 5, s));
  ASSERT_EQ(host.shown.size(), 4u);
  const struct {
    double p, t;
    Trend pt, tt;
  } expected[] = {
      {1011.0, 0.0, Trend::Up, Trend::Right},  // compared with 0.0; T rounds to 0.0
      {1012.0, 0.0, Trend::Up, Trend::Right},  // (1010 + 1012) / 2 + 1
      {1012.0 + 1.0 / 3, -0.5, Trend::Up, Trend::Down},
      {1011.0, -1.5, Trend::Down, Trend::Down},  // (1010 + 1012 + 1012 + 1006) / 4 + 1
  };
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(host.shown[i].pressure, expected[i].p);
    EXPECT_DOUBLE_EQ(host.shown[i].temperature, expected[i].t);
    EXPECT_EQ(host.shown[i].pressureTrend, expected[i].pt);
    EXPECT_EQ(host.shown[i].temperatureTrend, expected[i].tt);
  }
  EXPECT_EQ(cycle.History().Values()[3], 1006.0) << "history holds readings before smoothing and offsets";
}

TEST_F(Cycle, NoReadingNoMeasurement) {
  host.sensorOpen = false;
  host.settings.ftpIndex = 0;
  cycle.Tick(At(6, 9, 5, 0));
  EXPECT_EQ(host.log, (std::vector<std::string>{"read", "ftp"}));
  EXPECT_EQ(cycle.History().Values()[3], 0.0);
}

}  // namespace
}  // namespace kestrova::station
