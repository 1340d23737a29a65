// The archive in the station: the core, the windows and the pictures, on the
// offscreen platform, in Europe/Amsterdam's time.
#include <gtest/gtest.h>

#include <QApplication>
#include <ctime>

int main(int argc, char** argv) {
  // A time zone with daylight-saving changes, whatever the machine's.
  qputenv("TZ", "Europe/Amsterdam");
  tzset();
  // A system locale that groups thousands ("1,009.5"), as many a desktop's.
  qputenv("LC_ALL", "en_US.UTF-8");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
