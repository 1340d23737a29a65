#include "measurement/schedules.h"

#include <gtest/gtest.h>

namespace kestrova::measurement {
namespace {

TEST(Schedules, DueSecondsFollowTheWallClock) {
  using Fn = bool (*)(int, int, int, int);
  const struct Case {
    const char* name;
    Fn due;
    int index, hour, minute, second;
    bool expected;
  } cases[] = {
      {"measure 5 s at :35", MeasurementDue, 0, 9, 1, 35, true},
      {"measure 5 s at :36", MeasurementDue, 0, 9, 1, 36, false},
      {"measure 10 s at :50", MeasurementDue, 1, 9, 1, 50, true},
      {"measure 20 s at :40", MeasurementDue, 2, 9, 1, 40, true},
      {"measure 20 s at :30", MeasurementDue, 2, 9, 1, 30, false},
      {"measure 1 min", MeasurementDue, 4, 9, 7, 0, true},
      {"measure 2 min, odd minute", MeasurementDue, 5, 9, 7, 0, false},
      {"measure 2 min, even minute", MeasurementDue, 5, 9, 8, 0, true},
      {"measure 5 min at :05:00", MeasurementDue, 6, 9, 5, 0, true},
      {"measure 5 min at :05:01", MeasurementDue, 6, 9, 5, 1, false},
      {"measure 30 min", MeasurementDue, 9, 9, 30, 0, true},
      {"measure: no selection", MeasurementDue, -1, 9, 0, 0, false},
      {"measure: beyond the table", MeasurementDue, 10, 9, 0, 0, false},
      {"ftp 10 s", FtpUploadDue, 0, 9, 1, 20, true},
      {"ftp 3 min", FtpUploadDue, 5, 9, 9, 0, true},
      {"ftp 4 min", FtpUploadDue, 6, 9, 10, 0, false},
      {"ftp 1 h at 9:00", FtpUploadDue, 11, 9, 0, 0, true},
      {"ftp 1 h at 9:30", FtpUploadDue, 11, 9, 30, 0, false},
      {"ftp 2 h, odd hour", FtpUploadDue, 12, 9, 0, 0, false},
      {"ftp 4 h at 8:00", FtpUploadDue, 13, 8, 0, 0, true},
      {"ftp beyond the table", FtpUploadDue, 14, 0, 0, 0, false},
      {"wu never", WundergroundDue, 0, 0, 0, 0, false},
      {"wu no selection", WundergroundDue, -1, 0, 0, 0, false},
      {"wu 5 min", WundergroundDue, 1, 9, 15, 0, true},
      {"wu 10 min at :15", WundergroundDue, 2, 9, 15, 0, false},
      {"wu 3 h at 9:00", WundergroundDue, 7, 9, 0, 0, true},
      {"wu 6 h at 9:00", WundergroundDue, 9, 9, 0, 0, false},
      {"wu 6 h at 18:00", WundergroundDue, 9, 18, 0, 0, true},
      {"wu beyond the table", WundergroundDue, 10, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.due(c.index, c.hour, c.minute, c.second), c.expected);
  }
}

TEST(Schedules, MeasurementIntervalInSeconds) {
  // Every index of the table, and none outside it.
  const int expected[] = {5, 10, 20, 30, 60, 120, 300, 600, 1200, 1800};
  for (int index = 0; index < 10; ++index) EXPECT_EQ(MeasurementIntervalSeconds(index), expected[index]) << index;
  EXPECT_EQ(MeasurementIntervalSeconds(-1), 0);
  EXPECT_EQ(MeasurementIntervalSeconds(10), 0);
}

}  // namespace
}  // namespace kestrova::measurement
