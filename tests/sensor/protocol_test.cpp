/*
 * Drives SensorSession through a fake HID platform and checks four things: the exact reports sent,
 * the waits asked for, the values decoded, and the state kept when the device is silent, unplugged
 * or locked by another program. ScriptedSensor plays the sensor by answering each command report.
 * ScriptedLock stands in for the device's exchange lock and logs every call the exchange makes on
 * it. The fixture records waits instead of sleeping, so each test compares the wait list against
 * the delays of StationProfile or LibraryProfile.
 */
#include "sensor/protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "sensor/hid_unit.h"
#include "tests/support/fake_hid.h"

namespace kestrova::sensor {
namespace {

using testing::FakeDeviceSpec;
using testing::FakeHidPlatform;

// A sensor with the data-sheet coefficients that answers UT 27898 and the
// 24-bit pressure value 5D 23 00, and keeps the offset codes written to it.
struct ScriptedSensor {
  // These are the codes as the sensor holds them. They start as 0x10 and 0xF0, which decode to the
  // +1.0 and −1.0 that the first test expects from ReadOffsets.
  std::uint8_t pressureCode = 0x10, temperatureCode = 0xF0;

  // Chooses the answer by the command byte at index 2. A command it does not know gets an all-zero
  // report, and it always answers, so silence must come from a spec's own answer function.
  std::optional<Report> Answer(const Report& c) {
    Report a{};
    switch (c[2]) {
      case 0x82:
        // The byte at index 4 selects which block of coefficients is answered; any other value
        // leaves the answer all zero.
        if (c[4] == 0xAA) a = {0, 0x01, 0x98, 0xFF, 0xB8, 0xC7, 0xD1, 0x7F, 0xE5};
        if (c[4] == 0xB2) a = {0, 0x7F, 0xF5, 0x5A, 0x71, 0x18, 0x2E, 0x00, 0x04};
        if (c[4] == 0xBA) a = {0, 0x80, 0x00, 0xDD, 0xF9, 0x0B, 0x34, 0x00, 0x00};
        break;
      case 0x80:
        a[1] = 27898 >> 8;
        a[2] = 27898 & 0xFF;
        break;
      case 0x84:
        a[1] = 0x5D;
        a[2] = 0x23;
        a[3] = 0x00;
        break;
      case 0x83:
        a[5] = pressureCode;
        a[6] = temperatureCode;
        break;
      case 0x85:
        // Stores the codes a write command carries at indexes 5 and 6, so a later 0x83 read
        // returns the written codes.
        pressureCode = c[5];
        temperatureCode = c[6];
        break;
    }
    return a;
  }
};

// An exchange lock as another program leaves it: held for the first
// `heldTries` tries (-1: for good), with that program marked as waiting for
// the first `waitingProbes` looks. Records what the exchange does with it.
struct ScriptedLock : ExchangeLock {
  // −1 is never decremented, so TryTake keeps failing for good. A positive count fails that many
  // tries and then succeeds.
  int heldTries = 0;
  int waitingProbes = 0;
  std::vector<std::string> calls;

  bool TryTake() override {
    calls.push_back("take");
    if (heldTries == 0) return true;
    if (heldTries > 0) --heldTries;
    return false;
  }
  void Release() override { calls.push_back("release"); }
  void SetWaiting(bool waiting) override { calls.push_back(waiting ? "mark" : "unmark"); }
  // Each true answer uses up one probe and is logged as giving way, so the log shows how often the
  // exchange stepped aside before taking the lock.
  bool OthersWaiting() override {
    if (waitingProbes == 0) return false;
    --waitingProbes;
    calls.push_back("give way");
    return true;
  }
};

class Protocol : public ::testing::Test {
 protected:
  // Registers the fake device under the name "s" and opens it. A spec without an answer function
  // falls back to the scripted sensor.
  std::unique_ptr<HidDevice> Open(FakeDeviceSpec spec = {}) {
    if (!spec.answer) spec.answer = [this](const Report& c) { return sensor.Answer(c); };
    platform.Add("s", spec);
    return platform.Open("s");
  }
  WaitFunction Recorder() {
    // Records each requested wait instead of sleeping, so the tests run fast and can compare the
    // exact delays.
    return [this](unsigned ms) { waits.push_back(ms); };
  }
  FakeHidPlatform platform;
  ScriptedSensor sensor;
  std::vector<unsigned> waits;
};

TEST_F(Protocol, StationOpeningAndReadingSendTheExactReports) {
  auto device = Open();
  SensorSession session(StationProfile(), Recorder());
  // Offsets are read before coefficients, matching the order of the expected report list below.
  ASSERT_EQ(session.ReadOffsets(*device), ExchangeStatus::Ok);
  ASSERT_EQ(session.ReadCoefficients(*device), ExchangeStatus::Ok);
  const auto reading = session.ReadCompensated(*device, kStationOversampling);

  const std::vector<Report> expected = {
      {0x00, 0x01, 0x83, 0x77, 0x01, 0, 0, 0, 0}, {0x00, 0x01, 0x82, 0x77, 0xAA, 0, 0, 0, 0},
      {0x00, 0x01, 0x82, 0x77, 0xB2, 0, 0, 0, 0}, {0x00, 0x01, 0x82, 0x77, 0xBA, 0, 0, 0, 0},
      {0x00, 0x01, 0x80, 0x33, 0x00, 0, 0, 0, 0}, {0x00, 0x01, 0x84, 0x66, 0x02, 0, 0, 0, 0},
  };
  // Each report is nine bytes starting with a zero. Index 2 holds the command and index 4 its
  // argument: a coefficient block, or the oversampling 2 for the pressure command.
  EXPECT_EQ(platform.sent, expected);
  // The five waits match, in order, the five commands after the offset read: 4 ms for each of the
  // three coefficient reads, 2 ms for temperature, and 15 ms for pressure at oversampling 2.
  EXPECT_EQ(waits, (std::vector<unsigned>{4, 4, 4, 2, 15})) << "no wait after reading offsets";

  const auto& c = session.Coefficients();
  EXPECT_EQ(c.AC1, 408);
  EXPECT_EQ(c.AC2, -72);
  EXPECT_EQ(c.AC3, -14383);
  EXPECT_EQ(c.AC4, 32741);
  EXPECT_EQ(c.AC5, 32757);
  EXPECT_EQ(c.AC6, 23153);
  EXPECT_EQ(c.B1, 6190);
  EXPECT_EQ(c.B2, 4);
  EXPECT_EQ(c.MB, -32768);
  EXPECT_EQ(c.MC, -8711);
  EXPECT_EQ(c.MD, 2868);
  EXPECT_EQ(session.Offsets().pressure, 1.0);
  EXPECT_EQ(session.Offsets().temperature, -1.0);

  ASSERT_TRUE(reading.has_value());
  EXPECT_DOUBLE_EQ(reading->TemperatureC(), 15.05) << "no offset added in the reading itself";
  EXPECT_DOUBLE_EQ(reading->PressureHpa(), 699.64);
}

TEST_F(Protocol, LibraryWaitsFollowTheOversampling) {
  auto device = Open();
  const struct {
    int oversampling;
    unsigned pressureWait;
  } cases[] = {
      {0, 6}, {1, 11}, {2, 16}, {3, 27}, {4, 0}, {200, 0}, {-1, 0},
  };
  SensorSession session(LibraryProfile(), Recorder());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oversampling);
    waits.clear();
    platform.sent.clear();
    const auto raw = session.MeasureRaw(*device, c.oversampling);
    // A pressure wait of 0 in the table marks an oversampling the library refuses. For 4, 200 and
    // −1, nothing is sent and nothing is waited.
    if (c.pressureWait == 0) {
      EXPECT_FALSE(raw.has_value()) << "only 0..3 are measured";
      EXPECT_TRUE(platform.sent.empty());
      EXPECT_TRUE(waits.empty());
      continue;
    }
    ASSERT_TRUE(raw.has_value());
    // The first wait is 2 ms in every case. The second grows with oversampling: 6, 11, 16 and 27
    // ms for 0 to 3.
    EXPECT_EQ(waits, (std::vector<unsigned>{2, c.pressureWait}));
    EXPECT_EQ(platform.sent.back()[4], static_cast<std::uint8_t>(c.oversampling));
  }
  waits.clear();
  ASSERT_EQ(session.ReadOffsets(*device), ExchangeStatus::Ok);
  // Unlike the station profile, the library waits 2 ms after reading offsets.
  EXPECT_EQ(waits, (std::vector<unsigned>{2}));
}

TEST_F(Protocol, WriteOffsetsSendsCodesAndKeepsWhatWasSent) {
  auto device = Open();
  SensorSession session(StationProfile(), Recorder());
  // 1.03 × 16 = 16.48 rounds to code 0x10, and −0.5 × 16 = −8 wraps to 0xF8. The session then
  // keeps the decoded codes, so 1.03 is stored as 1.0.
  ASSERT_TRUE(session.WriteOffsets(*device, 1.03L, -0.5L));
  EXPECT_EQ(platform.sent.back(), (Report{0x00, 0x01, 0x85, 0x11, 0x00, 0x10, 0xF8, 0, 0}));
  EXPECT_EQ(session.Offsets().pressure, 1.0);
  EXPECT_EQ(session.Offsets().temperature, -0.5);

  ASSERT_TRUE(session.WriteOffsets(*device, std::strtold("-7.9", nullptr), 0));
  EXPECT_EQ(session.Offsets().pressure, -7.875) << "stored as code 0x82";
  ASSERT_EQ(session.ReadOffsets(*device), ExchangeStatus::Ok);
  EXPECT_EQ(session.Offsets().pressure, -7.875) << "the sensor keeps what was written";

  const std::size_t sentBefore = platform.sent.size();
  // 8.5 lies above the +8 bound and −8.0 below the lower one. A refused write returns false before
  // any report is sent.
  EXPECT_FALSE(session.WriteOffsets(*device, 8.5L, 0));
  EXPECT_FALSE(session.WriteOffsets(*device, 0, -8.0L));
  EXPECT_EQ(platform.sent.size(), sentBefore) << "refused values send nothing";
  EXPECT_EQ(session.Offsets().pressure, -7.875);
}

TEST_F(Protocol, SilentSensorGivesNoReadingAndKeepsState) {
  FakeDeviceSpec spec;
  spec.answer = [](const Report&) { return std::nullopt; };
  auto device = Open(spec);
  SensorSession session(StationProfile(), Recorder());
  SensorCoefficients known;
  known.AC1 = 1;
  // Known coefficients are preset so the test can show that a failed read leaves them untouched.
  session.SetCoefficients(known);

  EXPECT_EQ(session.ReadCoefficients(*device), ExchangeStatus::NoAnswer);
  EXPECT_EQ(session.Coefficients().AC1, 1) << "coefficients change only when all answered";
  EXPECT_EQ(session.ReadOffsets(*device), ExchangeStatus::NoAnswer);
  EXPECT_FALSE(session.MeasureRaw(*device, 2).has_value());
  // Three reports are sent in all: the coefficient read gives up at its first unanswered command,
  // then one offset command, then the temperature command.
  EXPECT_EQ(platform.sent.size(), 3u) << "the reading stops at the unanswered temperature command";
}

TEST_F(Protocol, DeviceGoneMidReadingGivesNoReading) {
  FakeDeviceSpec spec;
  spec.goneAfter = 1;  // answers the temperature command, then is unplugged
  auto device = Open(spec);
  SensorSession session(StationProfile(), Recorder());
  EXPECT_FALSE(session.ReadCompensated(*device, 2).has_value());
  // Once the device is gone, a plain exchange reports DeviceGone rather than NoAnswer.
  EXPECT_EQ(session.Exchange(*device, kCmdReadOffsets, 0), ExchangeStatus::DeviceGone);
}

TEST_F(Protocol, StaleAnswerIsNotTakenForTheNextOne) {
  // Answers every command twice: the second copy must not be read as the
  // answer to the following command.
  FakeDeviceSpec spec;
  int calls = 0;
  spec.answer = [&](const Report& c) -> std::optional<Report> {
    ++calls;
    return sensor.Answer(c);
  };
  auto device = Open(spec);
  SensorSession session(StationProfile(), Recorder());
  ASSERT_EQ(session.ReadCoefficients(*device), ExchangeStatus::Ok);
  // Leave an extra temperature answer waiting, as a late reply would.
  Report extra = kCmdStartTemperature;
  // Writing the temperature command outside the session leaves its answer unread in the device,
  // ahead of MeasureRaw's own answers.
  ASSERT_EQ(device->Write(extra), HidStatus::Ok);
  const auto raw = session.MeasureRaw(*device, 2);
  ASSERT_TRUE(raw.has_value());
  // The value must come from the pressure answer bytes 5D 23 00. A session that took the waiting
  // answer would read the temperature reply in its place.
  EXPECT_EQ(raw->up, 95372u) << "the pressure answer, not the stale temperature one";
}

TEST(PlainWait, WaitsAtLeastTheTime) {
  // Not a timing test: a wait must never return early.
  for (unsigned ms : {0u, 1u, 3u}) {
    const auto start = std::chrono::steady_clock::now();
    PlainWait(ms);
    // Compares against the steady clock, which never moves back, and allows any overshoot.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ms));
  }
}

// Each exchange holds the device's exchange lock from before its command
// until its answer is taken, waits for it through the session's wait, gives
// way to a program already waiting, and gives up as unanswered (nothing
// sent, nothing owed) when the lock stays held.
TEST_F(Protocol, AnExchangeRunsUnderTheDevicesLock) {
  using Calls = std::vector<std::string>;
  const struct {
    const char* name;
    int heldTries, waitingProbes;
    ExchangeStatus status;
    Calls calls;
  } cases[] = {
      {"free", 0, 0, ExchangeStatus::Ok, {"take", "release"}},
      {"held for two tries", 2, 0, ExchangeStatus::Ok, {"take", "mark", "take", "take", "unmark", "release"}},
      {"another program waits", 0, 2, ExchangeStatus::Ok, {"give way", "give way", "take", "release"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedLock lock;
    lock.heldTries = c.heldTries;
    lock.waitingProbes = c.waitingProbes;
    // Resetting the platform clears the sent list and the device registered by the previous case.
    platform = {};
    waits.clear();
    auto device = Open({.lock = &lock});
    SensorSession session(StationProfile(), Recorder());
    ASSERT_EQ(session.ReadOffsets(*device), c.status);
    EXPECT_EQ(lock.calls, c.calls);
    // In each case the single offset command goes out once the lock is taken.
    EXPECT_EQ(platform.sent.size(), 1u);
    // Each failed take and each give-way costs one poll. Two held tries give two waits, two
    // waiting probes give two waits, and a free lock gives none.
    const std::size_t polls = c.heldTries + c.waitingProbes;
    EXPECT_EQ(waits, std::vector<unsigned>(polls, kExchangeLockPollMs)) << "lock polls go through the session's wait";
  }

  // Held for good: the exchange waits its bound on the clock, then sends nothing.
  ScriptedLock held;
  held.heldTries = -1;
  platform = {};
  auto device = Open({.lock = &held});
  // PlainWait really sleeps here, so the exchange reaches its bound on the clock.
  SensorSession session(StationProfile(), PlainWait);
  EXPECT_EQ(session.ReadOffsets(*device), ExchangeStatus::NotSent);
  EXPECT_TRUE(platform.sent.empty());
  // A write that did not go out leaves the offsets as they were.
  ExchangeStatus status = ExchangeStatus::Ok;
  // WriteOffsets returns true for values in range even when the report is not sent; the
  // out-parameter carries the NotSent status.
  EXPECT_TRUE(session.WriteOffsets(*device, 1.0, 1.0, &status)) << "in range";
  EXPECT_EQ(status, ExchangeStatus::NotSent);
  // This is still the session's starting 0.0, since nothing reached the sensor.
  EXPECT_EQ(session.Offsets().pressure, 0.0);
  EXPECT_EQ(device->Owed().count, 0) << "no command went out, so no answer is owed";
  ASSERT_FALSE(held.calls.empty());
  // Giving up clears the waiting mark. Having never held the lock, the exchange releases nothing.
  EXPECT_EQ(held.calls.back(), "unmark");
  EXPECT_EQ(std::count(held.calls.begin(), held.calls.end(), "release"), 0);
}

}  // namespace
}  // namespace kestrova::sensor
