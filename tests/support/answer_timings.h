// When the simulated sensor answers, for tests that must never take a late
// answer for the answer to a later command. The opening's exchanges (four in
// both deliverables) are answered on time where `onTimeAtOpening` says so,
// so that coefficients and offsets are known before the answers fall behind.
#pragma once

#include <string>
#include <vector>

namespace kestrova::testing {

struct AnswerTiming {
  const char* name;
  std::vector<std::string> fault;  // simulator arguments
  bool readingsExpected;           // every call gives a value
};

// The exchange waits 500 ms for an answer; "just late" falls between that
// and twice it, "later than the longest wait" beyond.
inline std::vector<AnswerTiming> AnswerTimings() {
  return {
      {"on time", {}, true},
      {"just late from the first report", {"--fault", "late:600"}, false},
      {"just late after the opening", {"--fault", "late:600:4"}, false},
      {"late after the opening", {"--fault", "late:900:4"}, false},
      {"later than the longest wait", {"--fault", "late:1500:4"}, false},
      {"never", {"--fault", "silent"}, false},
  };
}

// Offset codes 0x20 and 0x10 (+2.0 hPa, +1.0 °C) kept by the simulated sensor.
inline constexpr char kStoredOffsetCodes[] = "pressure-code=32\ntemperature-code=16\n";

}  // namespace kestrova::testing
