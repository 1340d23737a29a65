#include "platform/usb/usb_watcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "tests/support/sim_process.h"

namespace kestrova::platform {
namespace {

struct Event {
  bool arrival;
  std::uint16_t vendorId, productId;
  bool operator==(const Event&) const = default;
};

class UsbWatcher : public ::testing::Test {
 protected:
  void SetUp() override { qputenv("KESTROVA_SIM_DIR", QByteArray::fromStdString(dir.Path())); }
  void TearDown() override { qunsetenv("KESTROVA_SIM_DIR"); }

  void Watch(TUsbClass& w) {
    w.OnUsbArrival = [this](TUsbClass*, std::uint16_t v, std::uint16_t p) { events.push_back({true, v, p}); };
    w.OnUsbRemoval = [this](TUsbClass*, std::uint16_t v, std::uint16_t p) { events.push_back({false, v, p}); };
  }

  testing::TempDir dir;
  std::vector<Event> events;
};

TEST_F(UsbWatcher, SimulatedSensorsArriveAndLeave) {
  testing::SimulatorProcess present;
  ASSERT_TRUE(present.Start(dir.Path(), "already-there")) << present.Error();
  TUsbClass watcher;
  Watch(watcher);

  testing::SimulatorProcess sensor, other;
  ASSERT_TRUE(sensor.Start(dir.Path(), "sensor")) << sensor.Error();
  ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 1; }, 5000));
  ASSERT_TRUE(other.Start(dir.Path(), "stick", {"--vid", "0x0781", "--pid", "0x5567"})) << other.Error();
  ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 2; }, 5000));
  sensor.Stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 3; }, 5000));
  EXPECT_EQ(events, (std::vector<Event>{{true, 0x0C45, 0x7405}, {true, 0x0781, 0x5567}, {false, 0x0C45, 0x7405}}))
      << "a device present before the watcher started is not reported";
}

TEST_F(UsbWatcher, SensorReplacedUnderItsEntryLeavesAndArrivesAgain) {
  TUsbClass watcher;
  Watch(watcher);
  testing::SimulatorProcess killed;
  ASSERT_TRUE(killed.Start(dir.Path(), "sensor")) << killed.Error();
  ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 1; }, 5000));
  // Killed outright, the simulator cannot remove its entry: nothing to see yet.
  killed.Stop(SIGKILL);
  QTest::qWait(200);
  ASSERT_EQ(events.size(), 1u);

  testing::SimulatorProcess next;
  ASSERT_TRUE(next.Start(dir.Path(), "sensor", {"--pid", "0x7406"})) << next.Error();
  ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 3; }, 5000));
  QTest::qWait(200);
  EXPECT_EQ(events, (std::vector<Event>{{true, 0x0C45, 0x7405}, {false, 0x0C45, 0x7405}, {true, 0x0C45, 0x7406}}));
}

TEST_F(UsbWatcher, NotificationsReachTheirHandlerWithTheIds) {
  TUsbClass watcher;
  Watch(watcher);
  watcher.Notify(true, 0x0C45, 0x7405);
  watcher.Notify(false, 0x046D, 0xC52B);
  EXPECT_EQ(events, (std::vector<Event>{{true, 0x0C45, 0x7405}, {false, 0x046D, 0xC52B}}));
}

}  // namespace
}  // namespace kestrova::platform

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
