#include <gtest/gtest.h>

#include "sensor/hid_unit.h"
#include "tests/support/fake_hid.h"

namespace kestrova::sensor {
namespace {

using testing::FakeDeviceSpec;
using testing::FakeHidPlatform;

FakeDeviceSpec WithIds(std::uint16_t vid, std::uint16_t pid, bool openable = true) {
  FakeDeviceSpec s;
  s.attributes = {vid, pid, 0x0100};
  s.openable = openable;
  return s;
}

class Discovery : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHidPlatform(&platform);
    SetNoticeHook(
        [this](const std::string& text, const std::string& caption) { notices.push_back(caption + "|" + text); });
  }
  void TearDown() override {
    SetHidPlatform(nullptr);
    SetNoticeHook(nullptr);
  }
  FakeHidPlatform platform;
  std::vector<std::string> notices;
};

TEST_F(Discovery, MatchRuleOfEachDeliverable) {
  struct Device {
    const char* path;
    std::uint16_t vid, pid;
    bool openable;
  };
  const struct Case {
    const char* name;
    std::vector<Device> devices;
    const char* station;  // both IDs must match
    const char* library;  // either ID is enough
  } cases[] = {
      {"only the sensor", {{"a", 0x0C45, 0x7405, true}}, "a", "a"},
      {"vendor-only decoy listed first", {{"cam", 0x0C45, 0x6300, true}, {"s", 0x0C45, 0x7405, true}}, "s", "cam"},
      {"product-only decoy", {{"odd", 0x1234, 0x7405, true}}, "", "odd"},
      {"two sensors: the first listed", {{"s1", 0x0C45, 0x7405, true}, {"s2", 0x0C45, 0x7405, true}}, "s1", "s1"},
      {"no HID device at all", {}, "", ""},
      {"nothing openable", {{"locked", 0x0C45, 0x7405, false}}, "", ""},
      {"unopenable sensor skipped", {{"locked", 0x0C45, 0x7405, false}, {"ok", 0x0C45, 0x7405, true}}, "ok", "ok"},
      {"unrelated devices", {{"kbd", 0x046D, 0xC31C, true}, {"mouse", 0x046D, 0xC077, true}}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform = FakeHidPlatform{};
    for (const auto& d : c.devices) platform.Add(d.path, WithIds(d.vid, d.pid, d.openable));
    EXPECT_EQ(FindSensorPath(false), c.station);
    EXPECT_EQ(FindSensorPath(true), c.library);
  }
  EXPECT_TRUE(notices.empty()) << "the ID queries show no message";
}

// A listing that knows the IDs (the system's device records): a sensor
// that does not open is found as such and passed over for one that opens;
// an interface with our IDs and another usage than the vendor's is not the
// sensor's; nothing is opened but what matches.
TEST_F(Discovery, AListingThatKnowsTheIdsFindsWhatDoesNotOpen) {
  struct Device {
    const char* path;
    std::uint16_t vid, pid;
    bool openable;
    std::uint16_t usagePage;
  };
  const struct Case {
    const char* name;
    std::vector<Device> devices;
    std::vector<std::pair<std::string, bool>> station;  // found, and whether it opens
    const char* stationPath;
    const char* libraryPath;
    int opens;  // devices the two searches opened together
  } cases[] = {
      {"a sensor this user may not open", {{"locked", 0x0C45, 0x7405, false, 0xFF00}}, {{"locked", false}}, "", "", 0},
      {"one that does not open, then one that does",
       {{"locked", 0x0C45, 0x7405, false, 0}, {"ok", 0x0C45, 0x7405, true, 0}},
       {{"locked", false}, {"ok", true}},
       "ok",
       "ok",
       2},
      {"our IDs on a keyboard's interface, then the sensor's",
       {{"kbd", 0x0C45, 0x7405, true, 0x0001}, {"s", 0x0C45, 0x7405, true, 0xFF00}},
       {{"s", true}},
       "s",
       "s",
       2},
      {"unrelated devices are never opened",
       {{"mouse", 0x046D, 0xC077, true, 0x0001}, {"cam", 0x0C45, 0x6300, true, 0xFF00}},
       {},
       "",
       "cam",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform = FakeHidPlatform{};
    platform.listingKnowsIds = true;
    for (const auto& d : c.devices) {
      FakeDeviceSpec spec = WithIds(d.vid, d.pid, d.openable);
      spec.usagePage = d.usagePage;
      platform.Add(d.path, spec);
    }
    std::vector<std::pair<std::string, bool>> found;
    for (const FoundSensor& f : FindSensors({&platform, {}}, false)) found.emplace_back(f.listed.path, f.opens);
    EXPECT_EQ(found, c.station);
    platform.opens = 0;
    EXPECT_EQ(FindSensorPath(false), c.stationPath);
    EXPECT_EQ(FindSensorPath(true), c.libraryPath);
    EXPECT_EQ(platform.opens, c.opens);
  }
  EXPECT_TRUE(notices.empty());
}

TEST_F(Discovery, ListingFailureFindsNothing) {
  platform.Add("s", WithIds(0x0C45, 0x7405));
  platform.listingFails = true;
  int count = -1;
  EXPECT_FALSE(ListHidDevicePaths(count));
  EXPECT_EQ(count, -1) << "no count is reported";
  EXPECT_EQ(FindSensorPath(false), "");
}

TEST_F(Discovery, ListingStopsAt127Paths) {
  for (int i = 0; i < 130; ++i) platform.Add("p" + std::to_string(i), WithIds(1, 1));
  platform.Add("sensor", WithIds(0x0C45, 0x7405));
  int count = 0;
  ASSERT_TRUE(ListHidDevicePaths(count));
  EXPECT_EQ(count, kMaxHidDevicePaths);
  EXPECT_EQ(HidDevicePaths()[126], "p126");
  EXPECT_EQ(FindSensorPath(false), "") << "the 131st interface is beyond the list";
}

TEST_F(Discovery, StationAsksProductOnlyAfterVendorMatched) {
  platform.Add("kbd", WithIds(0x046D, 0x7405));
  platform.Add("s", WithIds(0x0C45, 0x7405));
  EXPECT_EQ(FindSensorPath(false), "s");
  EXPECT_EQ(platform.opens, 3) << "kbd opened once (vendor only), the sensor twice";
}

TEST_F(Discovery, AttributeAndStringQueries) {
  FakeDeviceSpec s = WithIds(0x0C45, 0x7405);
  s.attributes.versionNumber = 0x0213;
  s.manufacturer = "Maker";
  s.product = "Barometer";
  s.serial = "0042";
  platform.Add("s", s);
  platform.Add("locked", WithIds(0x0C45, 0x7405, false));

  EXPECT_EQ(GetHidVersionNumber("s"), 0x0213);
  std::string text = "old";
  GetHidManufacturerString("s", text);
  EXPECT_EQ(text, "Maker");
  GetHidProductString("s", text);
  EXPECT_EQ(text, "Barometer");
  GetHidSerialNumberString("s", text);
  EXPECT_EQ(text, "0042");
  EXPECT_TRUE(notices.empty());

  EXPECT_EQ(GetHidVendorID("locked"), 0);
  EXPECT_TRUE(notices.empty()) << "ID queries are silent";
  EXPECT_EQ(GetHidVersionNumber("locked"), 0);
  GetHidSerialNumberString("locked", text);
  EXPECT_EQ(text, "") << "the output is cleared first";
  EXPECT_EQ(notices, (std::vector<std::string>{"Error|Could not open device", "Error|Could not open device"}));
}

TEST_F(Discovery, HandlesAreNeverFileDescriptorsAndCloseOnce) {
  platform.Add("s", WithIds(0x0C45, 0x7405));
  EXPECT_EQ(OpenSensor("missing"), kInvalidHandle);
  EXPECT_EQ(OpenSensor(""), kInvalidHandle);
  const int a = OpenSensor("s");
  const int b = OpenSensor("s");
  ASSERT_NE(a, kInvalidHandle);
  ASSERT_NE(a, b);
  EXPECT_NE(DeviceForHandle(a), nullptr);
  EXPECT_EQ(DeviceForHandle(0), nullptr);
  EXPECT_EQ(DeviceForHandle(12345), nullptr) << "a made-up handle reaches nothing";

  auto held = DeviceForHandle(a);
  CloseSensor(a);
  EXPECT_EQ(DeviceForHandle(a), nullptr) << "closed handles are refused";
  EXPECT_NE(held, nullptr) << "a running exchange keeps its device until it lets go";
  CloseSensor(a);  // twice: ignored
  EXPECT_NE(DeviceForHandle(b), nullptr) << "closing one handle leaves the other open";
  CloseSensor(b);
}

}  // namespace
}  // namespace kestrova::sensor
