// The simulator's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/hid/sim_wire.h"
#include "tools/sim/sim_model.h"

namespace kestrova::sim {

enum class Fault {
  None,
  Silent,            // reports are never answered
  Late,              // each report after the first lateAfter is answered lateMs after it came
  Drop,              // a connection is closed after dropAfter answered reports
  ZeroCoefficients,  // calibration reads answer zeros
};

inline constexpr int kDefaultLateMs = 1500;

struct Options {
  std::string dir;
  std::string name = "sensor";
  ModelConfig model;
  platform::simwire::DeviceInfo info{0x0C45,   0x7405, 0x0100, "Kestrova Simulated", "USB Barometer (simulated)",
                                     "SIM0001"};
  std::string stateFile;  // empty: offsets are kept in memory only
  Fault fault = Fault::None;
  int dropAfter = 0;
  int lateMs = kDefaultLateMs;
  int lateAfter = 0;  // reports of a connection answered on time before the late ones
  // Every answer goes to every connection, as a real device's input reports
  // go to every program that has it open; otherwise only to the connection
  // whose report it answers.
  bool sharedReports = false;
  bool help = false;
};

struct ParseResult {
  std::optional<Options> options;  // nullopt: `error` says why
  std::string error;
};

// `args` without the program name; `environmentDir` is KESTROVA_SIM_DIR or null.
ParseResult ParseOptions(const std::vector<std::string>& args, const char* environmentDir);

std::string HelpText();

}  // namespace kestrova::sim
