// The sensor's report protocol: seven commands, each answered by one input
// report, and the operations built on them. One implementation serves both
// the station and the library; their differences are in ProtocolProfile.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "sensor/compensation.h"
#include "sensor/hid_platform.h"
#include "sensor/sensor_types.h"

namespace kestrova::sensor {

inline constexpr Report kCmdReadCalibration1{0x00, 0x01, 0x82, 0x77, 0xAA, 0, 0, 0, 0};
inline constexpr Report kCmdReadCalibration2{0x00, 0x01, 0x82, 0x77, 0xB2, 0, 0, 0, 0};
inline constexpr Report kCmdReadCalibration3{0x00, 0x01, 0x82, 0x77, 0xBA, 0, 0, 0, 0};
inline constexpr Report kCmdStartTemperature{0x00, 0x01, 0x80, 0x33, 0x00, 0, 0, 0, 0};
inline constexpr Report kCmdStartPressure{0x00, 0x01, 0x84, 0x66, 0x00, 0, 0, 0, 0};  // byte 4: oversampling
inline constexpr Report kCmdReadOffsets{0x00, 0x01, 0x83, 0x77, 0x01, 0, 0, 0, 0};
inline constexpr Report kCmdWriteOffsets{0x00, 0x01, 0x85, 0x11, 0x00, 0, 0, 0, 0};  // bytes 5, 6: codes

// The sensor's longest answer time: how long an exchange waits for its answer
// before it counts as unanswered, and how long the next exchange first waits
// for the answers such exchanges still owe.
inline constexpr int kAnswerTimeoutMs = 500;
// Answers owed this long after the first unanswered command of a run are
// taken as lost, so that a sensor that dropped one answer is not refused for
// good, however often it is asked.
inline constexpr int kOwedAnswersLostMs = 10000;

// How long one exchange waits for the device's exchange lock (another
// program's exchange on the same sensor) before it gives up as unanswered.
// An exchange holds the lock for its wait and answer, some 5 to 30 ms, and
// at most about twice kAnswerTimeoutMs when the sensor stays silent.
inline constexpr int kExchangeLockWaitMs = 1000;
// How long an exchange first gives way to another program that is already
// waiting for the lock, so that a program exchanging back to back does not
// keep the other out. Part of kExchangeLockWaitMs.
inline constexpr int kExchangeLockGiveWayMs = 100;
// How often a waiting exchange tries the lock again.
inline constexpr unsigned kExchangeLockPollMs = 1;

// The pressure chip's oversampling settings are 0..3; nothing else is measured.
inline constexpr int kHighestOversampling = 3;
constexpr bool OversamplingValid(int oversampling) { return oversampling >= 0 && oversampling <= kHighestOversampling; }

// Waits `ms` milliseconds; the station keeps its events flowing meanwhile.
using WaitFunction = std::function<void(unsigned ms)>;

// A plain timed wait on the monotonic clock (what the library uses).
void PlainWait(unsigned ms);

// Waits of one deliverable.
struct ProtocolProfile {
  unsigned temperatureWaitMs = 2;
  unsigned calibrationWaitMs = 4;
  unsigned readOffsetsWaitMs = 0;
  unsigned writeOffsetsWaitMs = 0;
  // Wait after the pressure command for an oversampling setting.
  std::function<unsigned(int oversampling)> pressureWaitMs;
};

// The station: oversampling 2 always, 15 ms, no offset waits.
ProtocolProfile StationProfile();
inline constexpr int kStationOversampling = 2;
// The library: 6/11/16/27 ms for oversampling 0..3 (none otherwise), 2 ms offset waits.
ProtocolProfile LibraryProfile();

// NotSent: another program held the device for longer than an exchange
// waits for it; nothing was written.
enum class ExchangeStatus { Ok, NoAnswer, DeviceGone, NotSent };

struct RawValues {
  std::uint16_t ut = 0;
  std::uint32_t up = 0;
};

// The per-deliverable state: the response buffer, coefficients and offsets,
// and how to wait. The operations below fill it.
class SensorSession {
 public:
  SensorSession(ProtocolProfile profile, WaitFunction wait);

  // Writes the command, waits `waitMs` (when above 0) and reads its answer
  // into the session's response buffer. The answers carry nothing that names their
  // command, so an answer is known to be this command's by its place: the
  // sensor answers each command once and in order, and the answers still
  // owed to earlier unanswered commands (device.Owed()) are read and dropped
  // first, after a timeout within kAnswerTimeoutMs before the write. Reports
  // that nothing is owed for (among them the answers other programs' commands
  // brought) are dropped before the write too.
  //
  // The whole exchange runs under the device's exchange lock, so no other
  // program writes a command between this command and its answer. The lock
  // is waited for through the session's wait function, at most
  // kExchangeLockWaitMs; not had by then, the exchange sends nothing and
  // ends as NoAnswer.
  ExchangeStatus Exchange(HidDevice& device, const Report& command, unsigned waitMs);

  // Three calibration exchanges; the coefficients change only when all answered.
  ExchangeStatus ReadCoefficients(HidDevice& device);
  // Fills Offsets() from the sensor.
  ExchangeStatus ReadOffsets(HidDevice& device);
  // Refused (returns false, nothing sent) when either value is out of range.
  // Otherwise sends the codes and sets Offsets() from the codes sent.
  bool WriteOffsets(HidDevice& device, long double pressure, long double temperature, ExchangeStatus* status = nullptr);
  // Temperature then pressure exchange; nullopt when an answer is missing.
  // An oversampling outside 0..3 is refused: nullopt, nothing sent.
  std::optional<RawValues> MeasureRaw(HidDevice& device, int oversampling);
  // MeasureRaw and CompensateReading with the session's coefficients; no offsets added.
  std::optional<CompensatedValues> ReadCompensated(HidDevice& device, int oversampling);

  const SensorCoefficients& Coefficients() const { return coefficients_; }
  void SetCoefficients(const SensorCoefficients& c) { coefficients_ = c; }
  const SensorOffsets& Offsets() const { return offsets_; }
  void SetOffsets(const SensorOffsets& o) { offsets_ = o; }

 private:
  ProtocolProfile profile_;
  WaitFunction wait_;
  Report response_{};
  SensorCoefficients coefficients_{};
  SensorOffsets offsets_{};
};

}  // namespace kestrova::sensor
