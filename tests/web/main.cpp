#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
  // Times in the tests are written for this zone: summer and winter time,
  // and the nights the clocks change.
  setenv("TZ", "Europe/Amsterdam", 1);
  tzset();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
