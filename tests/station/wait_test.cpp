#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>

#include "station/cycle/station_sensor.h"

namespace kestrova::station {
namespace {

TEST(WaitWithMessages, EventsRunDuringTheWaitAndQuitDoesNotEndIt) {
  bool timerRan = false;
  QTimer::singleShot(2, [&] { timerRan = true; });
  QTimer::singleShot(4, [] { QCoreApplication::quit(); });
  const auto start = std::chrono::steady_clock::now();
  WaitWithMessages(30);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  EXPECT_TRUE(timerRan) << "events are handled while the sensor is waited for";
}

}  // namespace
}  // namespace kestrova::station

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
