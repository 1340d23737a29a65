/*
 * Turns the simulator's command-line arguments into an Options value or an error message, and
 * supplies the usage text. ParseOptions builds a table from each option name to a setter closure
 * that checks one value and writes it into a local Options. The loop over the arguments looks up
 * each key, takes its value after '=' or from the next argument, and stops at the first failure.
 * Helpers parse whole numbers in decimal or hexadecimal, finite decimals, comma lists, the eleven
 * calibration coefficients and the fault modes. After the loop a directory must be known, and the
 * zero-coefficients fault is copied into the model configuration.
 */
#include "tools/sim/sim_options.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <sstream>

namespace kestrova::sim {
namespace {

using platform::simwire::kMaxStringBytes;

// A whole number: decimal, or hexadecimal after "0x"; optionally negative.
std::optional<long long> ParseInteger(const std::string& text) {
  std::string_view s = text;
  bool negative = false;
  // The sign is taken off before the "0x" test so that "-0x10" gives -16, since from_chars accepts
  // neither "+" nor a "0x" prefix.
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // Needs more than two characters, so a bare "0x" stays base 10 and then fails because 'x' is
  // left unparsed.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  // Refuses a second sign, such as "--5" or "0x-5", which from_chars would otherwise read as
  // negative.
  if (s.empty() || s[0] == '-' || s[0] == '+') return std::nullopt;
  long long value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  // Out-of-range values and trailing characters both fail here, so "12abc" and
  // "99999999999999999999" give nullopt.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return negative ? -value : value;
}

// Both bounds are inclusive, and an unparsable value gives the same nullopt as an out-of-range
// one.
std::optional<long long> ParseInRange(const std::string& text, long long lo, long long hi) {
  auto v = ParseInteger(text);
  if (!v || *v < lo || *v > hi) return std::nullopt;
  return v;
}

// Decimal text without a leading '+' or hexadecimal prefix; "inf" and "nan" parse but are refused
// by the isfinite check, and "1e400" fails as out of range.
std::optional<double> ParseNumber(const std::string& text) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, ',')) parts.push_back(part);
  // getline drops a trailing empty field, so it is added back: "1,2," gives three parts, the last
  // empty, which a later number parse refuses; empty text gives no parts.
  if (!text.empty() && text.back() == ',') parts.emplace_back();
  return parts;
}

std::optional<SensorCoefficients> ParseCoefficients(const std::string& text) {
  auto parts = SplitCommas(text);
  // Exactly eleven values in the order AC1..MD; each is range-checked before the cast, so no cast
  // wraps. Hexadecimal is accepted too.
  if (parts.size() != 11) return std::nullopt;
  long long v[11];
  for (int i = 0; i < 11; ++i) {
    // AC4, AC5 and AC6 are unsigned words, the rest signed.
    bool isUnsigned = i >= 3 && i <= 5;
    auto parsed = isUnsigned ? ParseInRange(parts[i], 0, 65535) : ParseInRange(parts[i], -32768, 32767);
    if (!parsed) return std::nullopt;
    v[i] = *parsed;
  }
  SensorCoefficients c;
  c.AC1 = static_cast<std::int16_t>(v[0]);
  c.AC2 = static_cast<std::int16_t>(v[1]);
  c.AC3 = static_cast<std::int16_t>(v[2]);
  c.AC4 = static_cast<std::uint16_t>(v[3]);
  c.AC5 = static_cast<std::uint16_t>(v[4]);
  c.AC6 = static_cast<std::uint16_t>(v[5]);
  c.B1 = static_cast<std::int16_t>(v[6]);
  c.B2 = static_cast<std::int16_t>(v[7]);
  c.MB = static_cast<std::int16_t>(v[8]);
  c.MC = static_cast<std::int16_t>(v[9]);
  c.MD = static_cast<std::int16_t>(v[10]);
  return c;
}

bool ParseFault(const std::string& text, Options& o) {
  // Each mode sets only its own fields; an unknown mode, or a bad number after "late:" or "drop:",
  // returns false and the whole parse fails.
  if (text == "none") {
    o.fault = Fault::None;
  } else if (text == "silent") {
    o.fault = Fault::Silent;
  } else if (text == "zero-coefficients") {
    o.fault = Fault::ZeroCoefficients;
  } else if (text == "late") {
    o.fault = Fault::Late;
    o.lateMs = kDefaultLateMs;
  } else if (text.rfind("late:", 0) == 0) {
    // late:MS, or late:MS:N with the first N reports answered on time.
    const std::string rest = text.substr(5);
    const auto colon = rest.find(':');
    auto ms = ParseInRange(rest.substr(0, colon), 0, 600000);
    if (!ms) return false;
    // Starts at 0 so that, without ":N", every report is answered late.
    std::optional<long long> onTime = 0;
    if (colon != std::string::npos) onTime = ParseInRange(rest.substr(colon + 1), 0, 1000000000);
    if (!onTime) return false;
    o.fault = Fault::Late;
    o.lateMs = static_cast<int>(*ms);
    o.lateAfter = static_cast<int>(*onTime);
  } else if (text.rfind("drop:", 0) == 0) {
    // "drop:0" is allowed and gives a count of 0.
    auto n = ParseInRange(text.substr(5), 0, 1000000000);
    if (!n) return false;
    o.fault = Fault::Drop;
    o.dropAfter = static_cast<int>(*n);
  } else {
    return false;
  }
  return true;
}

bool ValidName(const std::string& name) {
  // No empty name, no leading dot (hidden entries such as the server's temporary ".sim" name), and
  // no slash, so the entry stays directly inside the directory.
  return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos;
}

}  // namespace

ParseResult ParseOptions(const std::vector<std::string>& args, const char* environmentDir) {
  Options o;
  // The environment only gives the starting value; a --dir anywhere on the line replaces it.
  if (environmentDir != nullptr) o.dir = environmentDir;

  using Setter = std::function<bool(const std::string&)>;
  // The setter factories return closures that hold a reference to a field of `o`, so neither the
  // closures nor the map may outlive this call.
  auto idSetter = [](std::uint16_t& field) {
    return [&field](const std::string& v) {
      auto n = ParseInRange(v, 0, 0xFFFF);
      if (n) field = static_cast<std::uint16_t>(*n);
      return n.has_value();
    };
  };
  auto textSetter = [](std::string& field) {
    return [&field](const std::string& v) {
      if (v.size() > kMaxStringBytes) return false;
      field = v;
      return true;
    };
  };
  // Only --drift passes nonNegative as true; pressure, temperature and ramp may be negative.
  auto numberSetter = [](double& field, bool nonNegative) {
    return [&field, nonNegative](const std::string& v) {
      auto n = ParseNumber(v);
      if (!n || (nonNegative && *n < 0)) return false;
      field = *n;
      return true;
    };
  };
  const std::map<std::string, Setter> setters = {
      {"--dir",
       [&](const std::string& v) {
         // The value is stored before it is checked; on failure the whole parse returns nullopt,
         // so the stored value is never used.
         o.dir = v;
         return !v.empty();
       }},
      {"--name",
       [&](const std::string& v) {
         o.name = v;
         return ValidName(v);
       }},
      {"--pressure", numberSetter(o.model.values.pressureHpa, false)},
      {"--temperature", numberSetter(o.model.values.temperatureC, false)},
      {"--drift", numberSetter(o.model.drift, true)},
      {"--vid", idSetter(o.info.vendorId)},
      {"--pid", idSetter(o.info.productId)},
      {"--version", idSetter(o.info.versionNumber)},
      {"--manufacturer", textSetter(o.info.manufacturer)},
      {"--product", textSetter(o.info.product)},
      {"--serial", textSetter(o.info.serialNumber)},
      {"--state",
       [&](const std::string& v) {
         o.stateFile = v;
         return !v.empty();
       }},
      {"--coefficients",
       [&](const std::string& v) {
         auto c = ParseCoefficients(v);
         if (c) o.model.coefficients = *c;
         return c.has_value();
       }},
      {"--raw",
       [&](const std::string& v) {
         // Two fields, UT within 16 bits and P24 within 24 bits; "--raw 1,2,3" or a single value
         // fails.
         auto parts = SplitCommas(v);
         if (parts.size() != 2) return false;
         auto ut = ParseInRange(parts[0], 0, 0xFFFF);
         auto p24 = ParseInRange(parts[1], 0, 0xFFFFFF);
         if (!ut || !p24) return false;
         o.model.raw = FixedRaw{static_cast<std::uint16_t>(*ut), static_cast<std::uint32_t>(*p24)};
         return true;
       }},
      {"--fault", [&](const std::string& v) { return ParseFault(v, o); }},
      {"--ramp", numberSetter(o.model.ramp.hpaPerHour, false)},
      {"--ramp-turn",
       [&](const std::string& v) {
         // Hours must not be negative, while the rate may have any sign: "1.5,-1" turns to a fall
         // of 1 hPa per hour after an hour and a half.
         auto parts = SplitCommas(v);
         if (parts.size() != 2) return false;
         auto hours = ParseNumber(parts[0]);
         auto rate = ParseNumber(parts[1]);
         if (!hours || !rate || *hours < 0) return false;
         o.model.ramp.turnAfterHours = *hours;
         o.model.ramp.thenHpaPerHour = *rate;
         return true;
       }},
      {"--time-scale",
       [&](const std::string& v) {
         auto n = ParseNumber(v);
         // Zero is refused as well as negative values, so the simulated clock always runs forward.
         if (!n || *n <= 0) return false;
         o.model.timeScale = *n;
         return true;
       }},
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Returns at once with help set, before the directory check, so --help works without a
    // directory and ignores the arguments after it.
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      return {o, {}};
    }
    // A bare flag with no value; "--shared-reports=1" splits into the key "--shared-reports",
    // which is not in the table and is reported as an unknown option.
    if (arg == "--shared-reports") {
      o.sharedReports = true;
      continue;
    }
    std::string key = arg, value;
    bool inlineValue = false;
    // Only arguments that start with "--" are split at '=': "--pressure=990.5" gives key
    // "--pressure" and value "990.5", and "--name=" passes an empty value, which the setter
    // refuses.
    if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      key = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inlineValue = true;
    }
    auto it = setters.find(key);
    if (it == setters.end()) return {std::nullopt, "unknown option " + arg};
    if (!inlineValue) {
      if (i + 1 >= args.size()) return {std::nullopt, key + " needs a value"};
      // The next argument is taken as it stands, even if it starts with '-', so "--ramp -2" sets a
      // falling ramp. When an option is repeated, the last value wins.
      value = args[++i];
    }
    if (!it->second(value)) return {std::nullopt, "invalid value for " + key + ": " + value};
  }
  // Checked only after all arguments, so a --dir anywhere on the line counts.
  if (o.dir.empty()) {
    return {std::nullopt, "no directory for the device: give --dir or set KESTROVA_SIM_DIR"};
  }
  // Derived after the loop, so a later --fault replaces an earlier zero-coefficients one.
  o.model.zeroCoefficients = o.fault == Fault::ZeroCoefficients;
  return {o, {}};
}

std::string HelpText() {
  // The defaults, ranges and fault syntax in this text are written out separately from the code
  // above, so a change to one of them has to be made here too.
  return R"(Usage: kestrova-sensor-sim [OPTION]...
Simulates the USB barometric sensor (vendor 0C45, product 7405) for Kestrova
and Vintaro. The device appears as an entry in a directory; programs see it
when the environment variable KESTROVA_SIM_DIR names that directory. It runs
until it gets SIGTERM or SIGINT (Ctrl+C) and then removes its entry, which
the programs see as the sensor being unplugged.

Options (each also as --option=value):
  --dir DIR        directory the device appears in (default: $KESTROVA_SIM_DIR);
                   created when missing
  --name NAME      the device's entry in DIR (default: sensor); devices are
                   listed in the order of their names
  --pressure HPA   true air pressure in hPa (default: 1013.25)
  --temperature C  true sensor temperature in degrees C (default: 20.0)
  --drift A        slow, repeatable drift of the true values: the pressure
                   swings by +-A hPa over 10 minutes and the temperature by
                   +-A degrees C over 15 minutes (sine waves from the start of
                   the simulator; default 0: no drift)
  --vid ID         USB vendor ID (default: 0x0C45)
  --pid ID         USB product ID (default: 0x7405)
  --version N      device version number (default: 0x0100)
                   IDs and numbers are decimal, or hexadecimal after 0x
  --manufacturer TEXT  manufacturer string (default: Kestrova Simulated)
  --product TEXT   product string (default: USB Barometer (simulated))
  --serial TEXT    serial number string (default: SIM0001)
                   each string at most 126 bytes of UTF-8
  --state FILE     file that keeps the offsets written to the sensor, so they
                   survive a restart as in the real sensor; read at start
                   (a missing file means both offsets 0) and rewritten on
                   every offset write. Without it the offsets last as long as
                   the simulator.
  --coefficients AC1,AC2,AC3,AC4,AC5,AC6,B1,B2,MB,MC,MD
                   the chip's eleven calibration coefficients (AC4..AC6
                   0..65535, the rest -32768..32767); default
                   408,-72,-14383,32741,32757,23153,6190,4,-32768,-8711,2868
  --raw UT,P24     answer these fixed raw values instead of measuring: UT
                   for the temperature, and P24, the 24-bit value that the
                   pressure answer's bytes 1 to 3 carry (the same at every
                   oversampling setting)
  --fault MODE     misbehave for tests:
                     none               behave (default)
                     silent             never answer a report
                     late[:MS[:N]]      answer each report MS ms late
                                        (default 1500, after the host's
                                        500 ms read timeout); with N, the
                                        first N reports of a connection
                                        on time
                     drop:N             close a connection after N answered
                                        reports (as if unplugged there)
                     zero-coefficients  calibration reads answer all zeros
  --shared-reports hand every answer to every connection, as a real device
                   hands each input report to every program that has it
                   open (default: only to the connection whose report it
                   answers)
  --ramp R         the true pressure changes by R hPa per hour from the set
                   value (negative: it falls; default 0)
  --ramp-turn H,R  after H hours the pressure goes on at R hPa per hour
                   instead: --ramp 2 --ramp-turn 1.5,-1 rises for an hour
                   and a half, then falls (a rise-then-fall shape)
  --time-scale N   simulated seconds per real second (default 1): the ramp
                   and the drift run N times as fast, so that with N = 1200
                   three hours of weather pass in 9 seconds
  -h, --help       show this text

The pressure and temperature answers are derived from the true values by
inverting the chip's compensation, so a reading gives them back within the
chip's resolution (about 0.01 degrees C and 0.02 hPa). The temperature is
measured without the offsets; they are only stored.
)";
}

}  // namespace kestrova::sim
