#include "sensor/protocol.h"

#include <time.h>

#include <cerrno>
#include <chrono>
#include <utility>

#include "sensor/offset_code.h"

namespace kestrova::sensor {
namespace {

using Clock = std::chrono::steady_clock;

// At most this many reports that nothing is owed for are dropped before a
// command: more than a device's input queue holds (the kernel keeps 64 per
// open file), so all that arrived is dropped, yet a device that never stops
// sending cannot hold the exchange up for ever.
constexpr int kMaxStaleReports = 1024;

int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Reads until `deadline` (0: what has arrived) while answers are owed,
// dropping each as the answer to the oldest command that owes one. Ok when
// none is owed any more; Timeout when some still are.
HidStatus DropOwedAnswers(HidDevice& device, Clock::time_point deadline) {
  OwedAnswers& owed = device.Owed();
  Report late{};
  while (owed.count > 0) {
    const HidStatus s = device.Read(late, RemainingMs(deadline));
    if (s != HidStatus::Ok) return s;
    --owed.count;
  }
  return HidStatus::Ok;
}

std::int16_t Signed16(const Report& r, int at) { return static_cast<std::int16_t>((r[at] << 8) | r[at + 1]); }
std::uint16_t Unsigned16(const Report& r, int at) { return static_cast<std::uint16_t>((r[at] << 8) | r[at + 1]); }

// Takes `lock` for one exchange, waiting through `wait`. A program already
// waiting goes first: without that, one that exchanges back to back takes
// the lock again the moment it lets go, and the other waits in vain.
bool TakeExchangeLock(ExchangeLock& lock, const WaitFunction& wait) {
  const auto start = Clock::now();
  const auto giveWayUntil = start + std::chrono::milliseconds(kExchangeLockGiveWayMs);
  const auto deadline = start + std::chrono::milliseconds(kExchangeLockWaitMs);
  while (lock.OthersWaiting() && Clock::now() < giveWayUntil) wait(kExchangeLockPollMs);
  if (lock.TryTake()) return true;
  lock.SetWaiting(true);
  bool taken = false;
  while (!taken && Clock::now() < deadline) {
    wait(kExchangeLockPollMs);
    taken = lock.TryTake();
  }
  lock.SetWaiting(false);
  return taken;
}

// The device's exchange lock for the life of one exchange; held at once for
// a device without one.
class ExchangeLockScope {
 public:
  ExchangeLockScope(HidDevice& device, const WaitFunction& wait) : lock_(device.Lock()) {
    held_ = lock_ == nullptr || TakeExchangeLock(*lock_, wait);
  }
  ~ExchangeLockScope() {
    if (lock_ != nullptr && held_) lock_->Release();
  }
  ExchangeLockScope(const ExchangeLockScope&) = delete;
  ExchangeLockScope& operator=(const ExchangeLockScope&) = delete;

  bool Held() const { return held_; }

 private:
  ExchangeLock* lock_;
  bool held_ = false;
};

ExchangeStatus FromHid(HidStatus s) {
  switch (s) {
    case HidStatus::Ok: return ExchangeStatus::Ok;
    case HidStatus::Timeout: return ExchangeStatus::NoAnswer;
    case HidStatus::IoError:
    case HidStatus::NoDevice: return ExchangeStatus::DeviceGone;
  }
  return ExchangeStatus::DeviceGone;
}

}  // namespace

const char* ToString(HidStatus status) {
  switch (status) {
    case HidStatus::Ok: return "ok";
    case HidStatus::Timeout: return "no answer";
    case HidStatus::IoError: return "transfer failed";
    case HidStatus::NoDevice: return "device gone";
  }
  return "?";
}

void PlainWait(unsigned ms) {
  if (ms == 0) return;
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += ms / 1000;
  until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

ProtocolProfile StationProfile() {
  ProtocolProfile p;
  p.pressureWaitMs = [](int) { return 15u; };
  return p;
}

ProtocolProfile LibraryProfile() {
  ProtocolProfile p;
  p.readOffsetsWaitMs = 2;
  p.writeOffsetsWaitMs = 2;
  p.pressureWaitMs = [](int oversampling) -> unsigned {
    switch (oversampling) {
      case 0: return 6;
      case 1: return 11;
      case 2: return 16;
      case 3: return 27;
      default: return 0;  // refused before the command is sent (MeasureRaw)
    }
  };
  return p;
}

SensorSession::SensorSession(ProtocolProfile profile, WaitFunction wait)
    : profile_(std::move(profile)), wait_(std::move(wait)) {
  if (!wait_) wait_ = PlainWait;
}

ExchangeStatus SensorSession::Exchange(HidDevice& device, const Report& command, unsigned waitMs) {
  const ExchangeLockScope lock(device, wait_);
  if (!lock.Held()) return ExchangeStatus::NotSent;
  OwedAnswers& owed = device.Owed();
  if (owed.count > 0) {
    // Answers to earlier commands that stopped waiting: what has come, then
    // what comes within the sensor's answer time. Owed for a long time, they
    // are taken as lost.
    HidStatus s = DropOwedAnswers(device, Clock::now());
    if (s == HidStatus::Timeout) {
      if (Clock::now() - owed.firstUnanswered > std::chrono::milliseconds(kOwedAnswersLostMs))
        owed.count = 0;
      else
        s = DropOwedAnswers(device, Clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs));
    }
    if (s != HidStatus::Ok && s != HidStatus::Timeout) return FromHid(s);
  }
  // Answers still owed now: this exchange goes on a run of unanswered ones.
  const bool inUnansweredRun = owed.count > 0;
  if (owed.count == 0) {
    // Reports that no command of ours asked for: stray ones, and the
    // answers to other programs' commands, which every open file receives.
    Report stale{};
    for (int i = 0; i < kMaxStaleReports && device.Read(stale, 0) == HidStatus::Ok; ++i) {
    }
  }

  const HidStatus written = device.Write(command);
  if (written != HidStatus::Ok) return ExchangeStatus::DeviceGone;
  const Clock::time_point writtenAt = Clock::now();
  if (waitMs > 0) wait_(waitMs);

  // Answers still owed come before this command's own.
  const auto deadline = Clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
  HidStatus read = DropOwedAnswers(device, deadline);
  Report answer{};
  if (read == HidStatus::Ok) read = device.Read(answer, RemainingMs(deadline));
  if (read == HidStatus::Timeout) {
    ++owed.count;  // this command's answer may still come
    if (!inUnansweredRun) owed.firstUnanswered = writtenAt;
  }
  if (read != HidStatus::Ok) return FromHid(read);
  response_ = answer;
  return ExchangeStatus::Ok;
}

ExchangeStatus SensorSession::ReadCoefficients(HidDevice& device) {
  SensorCoefficients c;
  ExchangeStatus s = Exchange(device, kCmdReadCalibration1, profile_.calibrationWaitMs);
  if (s != ExchangeStatus::Ok) return s;
  c.AC1 = Signed16(response_, 1);
  c.AC2 = Signed16(response_, 3);
  c.AC3 = Signed16(response_, 5);
  c.AC4 = Unsigned16(response_, 7);

  s = Exchange(device, kCmdReadCalibration2, profile_.calibrationWaitMs);
  if (s != ExchangeStatus::Ok) return s;
  c.AC5 = Unsigned16(response_, 1);
  c.AC6 = Unsigned16(response_, 3);
  c.B1 = Signed16(response_, 5);
  c.B2 = Signed16(response_, 7);

  s = Exchange(device, kCmdReadCalibration3, profile_.calibrationWaitMs);
  if (s != ExchangeStatus::Ok) return s;
  c.MB = Signed16(response_, 1);
  c.MC = Signed16(response_, 3);
  c.MD = Signed16(response_, 5);

  coefficients_ = c;
  return ExchangeStatus::Ok;
}

ExchangeStatus SensorSession::ReadOffsets(HidDevice& device) {
  const ExchangeStatus s = Exchange(device, kCmdReadOffsets, profile_.readOffsetsWaitMs);
  if (s != ExchangeStatus::Ok) return s;
  offsets_.pressure = DecodeOffset(response_[5]);
  offsets_.temperature = DecodeOffset(response_[6]);
  return ExchangeStatus::Ok;
}

bool SensorSession::WriteOffsets(HidDevice& device, long double pressure, long double temperature,
                                 ExchangeStatus* status) {
  if (!OffsetInRange(pressure) || !OffsetInRange(temperature)) return false;
  Report command = kCmdWriteOffsets;
  command[5] = EncodeOffset(pressure);
  command[6] = EncodeOffset(temperature);
  const ExchangeStatus s = Exchange(device, command, profile_.writeOffsetsWaitMs);
  if (status) *status = s;
  // The answer carries nothing; the command reached the sensor unless the
  // device was gone.
  if (s != ExchangeStatus::DeviceGone && s != ExchangeStatus::NotSent) {
    offsets_.pressure = DecodeOffset(command[5]);
    offsets_.temperature = DecodeOffset(command[6]);
  }
  return true;
}

std::optional<RawValues> SensorSession::MeasureRaw(HidDevice& device, int oversampling) {
  if (!OversamplingValid(oversampling)) return std::nullopt;
  RawValues raw;
  if (Exchange(device, kCmdStartTemperature, profile_.temperatureWaitMs) != ExchangeStatus::Ok) return std::nullopt;
  raw.ut = Unsigned16(response_, 1);

  Report command = kCmdStartPressure;
  command[4] = static_cast<std::uint8_t>(oversampling);
  if (Exchange(device, command, profile_.pressureWaitMs(oversampling)) != ExchangeStatus::Ok) return std::nullopt;
  const std::uint32_t raw24 = (std::uint32_t{response_[1]} << 16) | (std::uint32_t{response_[2]} << 8) | response_[3];
  raw.up = DecodeUp(raw24, oversampling);
  return raw;
}

std::optional<CompensatedValues> SensorSession::ReadCompensated(HidDevice& device, int oversampling) {
  const auto raw = MeasureRaw(device, oversampling);
  if (!raw) return std::nullopt;
  return CompensateReading(coefficients_, raw->ut, raw->up, oversampling);
}

}  // namespace kestrova::sensor
