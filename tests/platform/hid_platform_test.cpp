// The hidraw platform as far as a machine without the sensor allows, the
// system platform's handling of KESTROVA_SIM_DIR, and the wide-text conversion.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>

#include "platform/hid/hid_platforms.h"
#include "platform/hid/wide_text.h"
#include "tests/support/sim_process.h"

namespace kestrova::platform {
namespace {

using testing::SimulatorProcess;
using testing::TempDir;

TEST(WideToUtf8, Conversions) {
  struct Case {
    const char* name;
    std::wstring text;
    std::size_t maxChars;
    std::string utf8;
  };
  const Case cases[] = {
      {"ASCII", L"USB Barometer", 256, "USB Barometer"},
      {"two-byte letters", L"M\u00e9t\u00e9o", 256, "M\xc3\xa9t\xc3\xa9o"},
      {"three-byte sign", L"\u20ac 5", 256, "\xe2\x82\xac 5"},
      {"outside the basic plane", std::wstring(1, static_cast<wchar_t>(0x1F321)), 256, "\xf0\x9f\x8c\xa1"},
      {"lone surrogate", std::wstring(1, static_cast<wchar_t>(0xD800)), 256, "\xef\xbf\xbd"},
      {"beyond Unicode", std::wstring(1, static_cast<wchar_t>(0x110000)), 256, "\xef\xbf\xbd"},
      {"stops at the buffer's end", L"ABCDEF", 3, "ABC"},
      {"empty", L"", 256, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WideToUtf8(c.text.c_str(), c.maxChars), c.utf8);
  }
  EXPECT_EQ(WideToUtf8(nullptr, 10), "");
}

TEST(HidrawPlatform, ListsEachInterfaceOnceInOrder) {
  auto hidraw = MakeHidrawPlatform();
  auto paths = hidraw->ListPaths();
  ASSERT_TRUE(paths.has_value());
  EXPECT_TRUE(std::is_sorted(paths->begin(), paths->end()));
  EXPECT_EQ(std::adjacent_find(paths->begin(), paths->end()), paths->end());
  EXPECT_TRUE(std::none_of(paths->begin(), paths->end(), IsSimulatedPath));
  EXPECT_EQ(hidraw->Open("/dev/no-such-hidraw"), nullptr);
  EXPECT_EQ(hidraw->Open(""), nullptr);
}

// The variable is set and cleared around each test, so no test sees another's.
class SystemPlatform : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sim.Start(dir.Path(), "sensor")) << sim.Error(); }
  void TearDown() override { unsetenv("KESTROVA_SIM_DIR"); }

  TempDir dir;
  SimulatorProcess sim;
  sensor::HidPlatform& system = SystemHidPlatform();
};

TEST_F(SystemPlatform, SimulatedDevicesAreInvisibleWithoutTheVariable) {
  for (bool setEmpty : {false, true}) {
    SCOPED_TRACE(setEmpty ? "variable empty" : "variable unset");
    if (setEmpty) {
      setenv("KESTROVA_SIM_DIR", "", 1);
    } else {
      unsetenv("KESTROVA_SIM_DIR");
    }
    auto paths = system.ListPaths();
    ASSERT_TRUE(paths.has_value());
    EXPECT_TRUE(std::none_of(paths->begin(), paths->end(), IsSimulatedPath));
    EXPECT_EQ(system.Open(sim.DevicePath()), nullptr);
  }
}

TEST_F(SystemPlatform, SimulatedDevicesFollowTheRealOnes) {
  setenv("KESTROVA_SIM_DIR", dir.Path().c_str(), 1);
  auto paths = system.ListPaths();
  ASSERT_TRUE(paths.has_value());
  ASSERT_FALSE(paths->empty());
  EXPECT_EQ(paths->back(), sim.DevicePath());
  EXPECT_EQ(std::count_if(paths->begin(), paths->end(), IsSimulatedPath), 1);

  auto device = system.Open(sim.DevicePath());
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(system.Attributes(*device)->productId, 0x7405);
  EXPECT_EQ(system.String(*device, sensor::HidString::SerialNumber), "SIM0001");

  // Read at each listing: another directory hides this device again.
  TempDir other;
  setenv("KESTROVA_SIM_DIR", other.Path().c_str(), 1);
  paths = system.ListPaths();
  ASSERT_TRUE(paths.has_value());
  EXPECT_TRUE(std::none_of(paths->begin(), paths->end(), IsSimulatedPath));
  EXPECT_EQ(system.Open(sim.DevicePath()), nullptr) << "a device outside the named directory";
}

}  // namespace
}  // namespace kestrova::platform
