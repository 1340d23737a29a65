// The program's tick timer on a real event loop: one tick per arming, the
// last arming wins, a disarmed or tickless timer runs nothing.
#include "station/cycle/tick_scheduler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

namespace kestrova::station {
namespace {

TEST(PreciseTickScheduler, EachArmingRunsTheTickOnceAtItsDelay) {
  PreciseTickScheduler ticks;
  int ticked = 0;
  ticks.SetTick([&] { ++ticked; });
  EXPECT_FALSE(ticks.Armed());

  ticks.Arm(500);
  ticks.Arm(30);  // re-armed: only this one counts
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticked > 0; }, 2000));
  QTest::qWait(600);
  EXPECT_EQ(ticked, 1) << "single shot, the first arming dropped";
  EXPECT_FALSE(ticks.Armed());

  ticks.Arm(20);
  ticks.Disarm();
  QTest::qWait(100);
  EXPECT_EQ(ticked, 1);

  ticks.SetTick({});
  ticks.Arm(10);
  QTest::qWait(100);  // no tick to run, nothing thrown
  EXPECT_EQ(ticked, 1);
}

}  // namespace
}  // namespace kestrova::station

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
