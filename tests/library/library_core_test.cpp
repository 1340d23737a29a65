// The library's functions on a fake HID platform: exchange order and waits,
// the library-wide state, notices, and what happens without a reading.
#include <gtest/gtest.h>

#include <cmath>

#include "library/vintaro_core.h"
#include "sensor/hid_unit.h"
#include "tests/support/fake_hid.h"

namespace kestrova::vintaro {
namespace {

using sensor::Report;
using testing::FakeDeviceSpec;
using testing::FakeHidPlatform;

// The data-sheet chip: UT 27898 and the pressure bytes 5D 23 00; keeps the
// offset codes written to it.
struct ScriptedSensor {
  std::uint8_t pressureCode = 0x10, temperatureCode = 0xF0;  // +1.0, -1.0
  bool zeroCoefficients = false;
  bool silentOnPressure = false;

  std::optional<Report> Answer(const Report& c) {
    Report a{};
    switch (c[2]) {
      case 0x82:
        if (zeroCoefficients) break;
        if (c[4] == 0xAA) a = {0, 0x01, 0x98, 0xFF, 0xB8, 0xC7, 0xD1, 0x7F, 0xE5};
        if (c[4] == 0xB2) a = {0, 0x7F, 0xF5, 0x5A, 0x71, 0x18, 0x2E, 0x00, 0x04};
        if (c[4] == 0xBA) a = {0, 0x80, 0x00, 0xDD, 0xF9, 0x0B, 0x34, 0x00, 0x00};
        break;
      case 0x80:
        a[1] = 27898 >> 8;
        a[2] = 27898 & 0xFF;
        break;
      case 0x84:
        if (silentOnPressure) return std::nullopt;
        a[1] = 0x5D;
        a[2] = 0x23;
        a[3] = 0x00;
        break;
      case 0x83:
        a[5] = pressureCode;
        a[6] = temperatureCode;
        break;
      case 0x85:
        pressureCode = c[5];
        temperatureCode = c[6];
        break;
    }
    return a;
  }
};

constexpr Report kCal1{0, 1, 0x82, 0x77, 0xAA, 0, 0, 0, 0};
constexpr Report kCal2{0, 1, 0x82, 0x77, 0xB2, 0, 0, 0, 0};
constexpr Report kCal3{0, 1, 0x82, 0x77, 0xBA, 0, 0, 0, 0};
constexpr Report kReadOffsets{0, 1, 0x83, 0x77, 0x01, 0, 0, 0, 0};
constexpr Report kStartTemperature{0, 1, 0x80, 0x33, 0, 0, 0, 0, 0};

class LibraryCore : public ::testing::Test {
 protected:
  void SetUp() override {
    sensor::SetHidPlatform(&platform);
    sensor::SetNoticeHook(
        [this](const std::string& text, const std::string& caption) { notices.push_back(caption + ": " + text); });
  }
  void TearDown() override {
    sensor::SetHidPlatform(nullptr);
    sensor::SetNoticeHook(nullptr);
  }
  void AddSensor(const std::string& path, ScriptedSensor& answering, FakeDeviceSpec spec = {}) {
    spec.attributes = {0x0C45, 0x7405, 0x0100};
    spec.answer = [&answering](const Report& c) { return answering.Answer(c); };
    platform.Add(path, spec);
  }
  std::int32_t OpenedHandle() {
    const std::int32_t handle = library.GetHandle();
    EXPECT_GT(handle, 0);
    platform.sent.clear();
    waits.clear();
    return handle;
  }

  FakeHidPlatform platform;
  ScriptedSensor chip;
  std::vector<unsigned> waits;
  std::vector<std::string> notices;
  Library library{[this](unsigned ms) { waits.push_back(ms); }};
};

TEST_F(LibraryCore, GetHandleReadsCoefficientsThenOffsets) {
  AddSensor("s", chip);
  const std::int32_t handle = library.GetHandle();
  ASSERT_GT(handle, 0);
  EXPECT_EQ(platform.sent, (std::vector<Report>{kCal1, kCal2, kCal3, kReadOffsets}));
  EXPECT_EQ(waits, (std::vector<unsigned>{4, 4, 4, 2}));
  EXPECT_EQ(library.Coefficients(handle).AC1, 408);
  EXPECT_EQ(library.Coefficients(handle).MD, 2868);
  EXPECT_EQ(library.Offsets(handle).pressure, 1.0);
  EXPECT_EQ(library.Offsets(handle).temperature, -1.0);
  EXPECT_TRUE(notices.empty());
}

TEST_F(LibraryCore, GetHandleWithoutUsableDeviceGivesMinusOne) {
  const struct Case {
    const char* name;
    std::uint16_t vid, pid;
    bool openable;
    bool listingFails;
  } cases[] = {
      {"unrelated device", 0x046D, 0xC077, true, false},
      {"sensor that cannot be opened", 0x0C45, 0x7405, false, false},
      {"listing fails", 0x0C45, 0x7405, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHidPlatform local;
    FakeDeviceSpec spec;
    spec.attributes = {c.vid, c.pid, 1};
    spec.openable = c.openable;
    spec.answer = [this](const Report& r) { return chip.Answer(r); };
    local.Add("d", spec);
    local.listingFails = c.listingFails;
    sensor::SetHidPlatform(&local);
    EXPECT_EQ(library.GetHandle(), -1);
    EXPECT_TRUE(local.sent.empty());
  }
  EXPECT_TRUE(notices.empty()) << "no message when there is no sensor";
}

TEST_F(LibraryCore, ReadingFollowsOversamplingAndAddsOffsets) {
  AddSensor("s", chip);
  const std::int32_t handle = OpenedHandle();
  // Same chip answers at every setting; only the shift of UP and the waits change.
  const struct Case {
    std::uint8_t oversampling;
    unsigned pressureWait;
    double pressure;  // hPa before the +1.0 hPa offset
  } cases[] = {
      {0, 6, 699.64},   // UP 23843
      {1, 11, 699.62},  // UP 47686
      {2, 16, 699.64},  // UP 95372
      {3, 27, 699.64},  // UP 190744
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.oversampling});
    platform.sent.clear();
    waits.clear();
    double pressure = NAN, temperature = NAN;
    library.GetPressureAndTemperature(handle, c.oversampling, &pressure, &temperature);
    Report startPressure{0, 1, 0x84, 0x66, c.oversampling, 0, 0, 0, 0};
    EXPECT_EQ(platform.sent, (std::vector<Report>{kStartTemperature, startPressure}));
    EXPECT_EQ(waits, (std::vector<unsigned>{2, c.pressureWait}));
    EXPECT_DOUBLE_EQ(temperature, 15.05 - 1.0);
    EXPECT_DOUBLE_EQ(pressure, c.pressure + 1.0);
  }
}

TEST_F(LibraryCore, OversamplingOutsideZeroToThreeIsRefused) {
  AddSensor("s", chip);
  const std::int32_t handle = OpenedHandle();
  for (int oversampling = 0; oversampling <= 255; ++oversampling) {
    SCOPED_TRACE(oversampling);
    platform.sent.clear();
    double pressure = 123.0, temperature = 45.0;
    library.GetPressureAndTemperature(handle, static_cast<std::uint8_t>(oversampling), &pressure, &temperature);
    if (oversampling <= 3) {
      EXPECT_NEAR(pressure, 700.6, 0.05);
      EXPECT_DOUBLE_EQ(temperature, 14.05);
    } else {
      EXPECT_EQ(pressure, 123.0) << "outputs left unwritten";
      EXPECT_EQ(temperature, 45.0);
      EXPECT_TRUE(platform.sent.empty()) << "nothing sent";
    }
  }
}

TEST_F(LibraryCore, NoReadingLeavesOutputsAlone) {
  const struct Case {
    const char* name;
    bool zeroCoefficients;
    bool silentOnPressure;
    int goneAfter;        // answers before the device disappears; -1 stays
    bool closeFirst;      // use the handle after VintaroClose
    std::int32_t madeUp;  // use this handle instead (0: the real one)
    bool offsetsToo;      // reading the offsets fails as well
  } cases[] = {
      {"all-zero coefficients divide by zero", true, false, -1, false, 0, false},
      {"pressure command unanswered", false, true, -1, false, 0, false},
      {"unplugged between the two exchanges", false, false, 5, false, 0, true},
      {"handle already closed", false, false, -1, true, 0, true},
      {"handle never given out", false, false, -1, false, 4242, true},
      {"invalid handle", false, false, -1, false, -1, true},
      {"negative handle", false, false, -1, false, -7, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHidPlatform local;
    ScriptedSensor localChip;
    localChip.zeroCoefficients = c.zeroCoefficients;
    localChip.silentOnPressure = c.silentOnPressure;
    FakeDeviceSpec spec;
    spec.attributes = {0x0C45, 0x7405, 1};
    spec.goneAfter = c.goneAfter;  // 3 calibration + 1 offsets answers at opening
    spec.answer = [&localChip](const Report& r) { return localChip.Answer(r); };
    local.Add("s", spec);
    sensor::SetHidPlatform(&local);

    std::int32_t handle = library.GetHandle();
    ASSERT_GT(handle, 0);
    if (c.closeFirst) library.Close(handle);
    if (c.madeUp) handle = c.madeUp;

    double pressure = 123.0, temperature = 45.0;
    library.GetPressureAndTemperature(handle, 2, &pressure, &temperature);
    EXPECT_EQ(pressure, 123.0);
    EXPECT_EQ(temperature, 45.0);
    if (c.offsetsToo) {
      library.GetOffsets(handle, &pressure, &temperature);
      EXPECT_EQ(pressure, 123.0);
      EXPECT_EQ(temperature, 45.0);
    }
    library.Close(handle);
  }
}

TEST_F(LibraryCore, SilentDeviceDoesNotBorrowEarlierCoefficients) {
  // A first sensor fills the coefficients; a second one that does not answer
  // its calibration commands must not be read with the first one's.
  ScriptedSensor silent;
  FakeDeviceSpec spec;
  spec.attributes = {0x0C45, 0x7405, 1};
  spec.answer = [](const Report& c) -> std::optional<Report> {
    if (c[2] == 0x82) return std::nullopt;
    Report a{};
    if (c[2] == 0x80) a[2] = 0x50;
    return a;
  };
  AddSensor("good", chip);
  const std::int32_t first = library.GetHandle();
  ASSERT_EQ(library.Coefficients(first).AC1, 408);
  library.Close(first);

  platform.order = {"mute"};
  platform.specs["mute"] = spec;
  const std::int32_t second = library.GetHandle();
  ASSERT_GT(second, 0) << "a device that was found and opened gives a handle";
  double pressure = 1.0, temperature = 2.0;
  library.GetPressureAndTemperature(second, 0, &pressure, &temperature);
  EXPECT_EQ(pressure, 1.0);
  EXPECT_EQ(temperature, 2.0);
}

TEST_F(LibraryCore, SetOffsetsChecksHandleAndRange) {
  const std::string noDevice = "No device: Can not set offset";
  const std::string range = "Error: Value must be between -7.9 and +8";
  enum HandleKind { kOpen, kInvalid, kNotOpen };
  const struct Case {
    const char* name;
    HandleKind handleKind;
    double pressure, temperature;
    std::string notice;     // empty: none
    int pressureCode = -1;  // -1: nothing sent
    int temperatureCode = -1;
    double keptPressure = 0, keptTemperature = 0;  // offsets afterwards
  } cases[] = {
      {"invalid handle", kInvalid, 1.0, 1.0, noDevice},
      {"invalid handle before the range", kInvalid, 8.5, 0, noDevice},
      {"handle not open, value in range", kNotOpen, 1.0, 1.0, noDevice},
      {"range before a handle that is not open", kNotOpen, 8.5, 0, range},
      {"pressure above 8", kOpen, 8.5, 0, range},
      {"temperature below -7.9", kOpen, 0, -8, range},
      {"the double -7.9 lies below the bound", kOpen, -7.9, 0, range},
      {"both bounds of the codes", kOpen, 8.0, -7.875, "", 0x80, 0x82, 8.0, -7.875},
      {"-7.875 is code 0x82", kOpen, -7.875, 0, "", 0x82, 0x00, -7.875, 0},
      {"rounded to sixteenths", kOpen, 1.03, -0.5, "", 0x10, 0xF8, 1.0, -0.5},
      {"ties to even", kOpen, 0.03125, -0.1, "", 0x00, 0xFE, 0.0, -0.125},
      {"NaN refused", kOpen, NAN, 0, range},
  };
  AddSensor("s", chip);
  const std::int32_t handle = OpenedHandle();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    notices.clear();
    ASSERT_EQ(library.Offsets(handle).pressure, 1.0);
    platform.sent.clear();
    waits.clear();

    const std::int32_t used = c.handleKind == kOpen ? handle : c.handleKind == kInvalid ? -1 : 4242;
    library.SetOffsets(used, c.pressure, c.temperature);
    if (c.notice.empty())
      EXPECT_TRUE(notices.empty());
    else
      EXPECT_EQ(notices, (std::vector<std::string>{c.notice}));

    if (c.pressureCode < 0) {
      EXPECT_TRUE(platform.sent.empty());
      EXPECT_EQ(library.Offsets(handle).pressure, 1.0);
      EXPECT_EQ(library.Offsets(handle).temperature, -1.0);
      continue;
    }
    const Report expected{
        0, 1, 0x85, 0x11, 0, static_cast<std::uint8_t>(c.pressureCode), static_cast<std::uint8_t>(c.temperatureCode),
        0, 0};
    EXPECT_EQ(platform.sent, (std::vector<Report>{expected}));
    EXPECT_EQ(waits, (std::vector<unsigned>{2}));
    EXPECT_EQ(library.Offsets(handle).pressure, c.keptPressure);
    EXPECT_EQ(library.Offsets(handle).temperature, c.keptTemperature);

    double p = NAN, t = NAN;
    library.GetOffsets(handle, &p, &t);
    EXPECT_EQ(p, c.keptPressure) << "the sensor returns what was written";
    EXPECT_EQ(t, c.keptTemperature);

    // Back to the starting offsets for the next row.
    library.SetOffsets(handle, 1.0, -1.0);
  }
}

TEST_F(LibraryCore, SetOffsetsOnClosedOrGoneDeviceShowsNoDevice) {
  AddSensor("s", chip);
  const std::int32_t handle = OpenedHandle();
  library.Close(handle);
  library.SetOffsets(handle, 1.0, 1.0);
  library.SetOffsets(99999, 1.0, 1.0);
  EXPECT_TRUE(platform.sent.empty());

  FakeHidPlatform local;
  FakeDeviceSpec spec;
  spec.attributes = {0x0C45, 0x7405, 1};
  spec.goneAfter = 4;  // unplugged right after opening
  spec.answer = [this](const Report& r) { return chip.Answer(r); };
  local.Add("s", spec);
  sensor::SetHidPlatform(&local);
  const std::int32_t gone = library.GetHandle();
  ASSERT_GT(gone, 0);
  library.SetOffsets(gone, 2.0, 2.0);
  EXPECT_EQ(notices, std::vector<std::string>(3, "No device: Can not set offset"));
  EXPECT_EQ(library.Offsets(gone).pressure, 1.0) << "offsets unchanged when nothing reached the sensor";
}

TEST_F(LibraryCore, TwoHandlesOfOneSensorShareItsStateAndClosingOneKeepsTheOther) {
  AddSensor("s", chip);
  const std::int32_t first = library.GetHandle();
  const std::int32_t second = library.GetHandle();
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  ASSERT_NE(first, second);

  library.SetOffsets(second, 2.0, 0.5);
  library.Close(second);
  EXPECT_EQ(library.Offsets(first).pressure, 2.0) << "the device's state stays after one handle closes";
  double pressure = NAN, temperature = NAN;
  library.GetPressureAndTemperature(first, 0, &pressure, &temperature);
  EXPECT_DOUBLE_EQ(pressure, 699.64 + 2.0) << "offsets set through one handle apply to the other of the same sensor";
  EXPECT_DOUBLE_EQ(temperature, 15.05 + 0.5);
  library.Close(first);
  library.Close(first);  // a second close is ignored
}

}  // namespace
}  // namespace kestrova::vintaro
