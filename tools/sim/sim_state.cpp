/*
 * Reads and writes the file that keeps the sensor's two offset codes across restarts. The file
 * holds "key=value" lines and "#" comment lines. LoadOffsetState treats a missing file as both
 * codes zero and refuses any other kind of line. SaveOffsetState writes the whole file under a
 * temporary name and renames it over the old one, so a reader finds either the old contents or the
 * new ones.
 */
#include "tools/sim/sim_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kestrova::sim {
namespace {

constexpr char kPressureKey[] = "pressure-code";
constexpr char kTemperatureKey[] = "temperature-code";

// Decimal only, 0..255, and no sign, because from_chars refuses '-' for an unsigned value: "256",
// "-1" and "" all give nullopt.
std::optional<std::uint8_t> ParseCode(const std::string& text) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 255) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

}  // namespace

std::optional<OffsetCodes> LoadOffsetState(const std::string& file, std::string& error) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) {
    // Only a missing file gives the default codes; any other stat failure, such as permission
    // denied, is an error.
    if (errno == ENOENT) return OffsetCodes{};
    error = file + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::ifstream in(file);
  // Refuses a path that exists but is not a regular file, such as a directory.
  if (!in || !S_ISREG(st.st_mode)) {
    error = file + ": cannot be read";
    return std::nullopt;
  }
  OffsetCodes codes;
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    // A carriage return is stripped so that files with CRLF line endings still load.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    auto eq = line.find('=');
    std::optional<std::uint8_t> code;
    if (eq != std::string::npos) code = ParseCode(line.substr(eq + 1));
    // A line without '=' has no code and reaches the error branch; a repeated key keeps its last
    // value.
    const std::string key = eq == std::string::npos ? line : line.substr(0, eq);
    if (code && key == kPressureKey) {
      codes.pressure = *code;
    } else if (code && key == kTemperatureKey) {
      codes.temperature = *code;
    } else {
      error = file + ":" + std::to_string(lineNumber) + ": not an offset state line: " + line;
      return std::nullopt;
    }
  }
  // bad() separates a read failure from the normal end of the file that ends the loop.
  if (in.bad()) {
    error = file + ": read error";
    return std::nullopt;
  }
  return codes;
}

bool SaveOffsetState(const std::string& file, OffsetCodes codes, std::string& error) {
  std::ostringstream text;
  text << "# Offsets stored in the simulated sensor, in sixteenths\n"
       << "# (0..128 positive, 129..255 negative: code - 256).\n"
       << kPressureKey << '=' << unsigned{codes.pressure} << '\n'
       << kTemperatureKey << '=' << unsigned{codes.temperature} << '\n';
  const std::string body = text.str();
  // The temporary file sits next to the target with the process ID appended, so the rename stays
  // on one file system.
  const std::string temp = file + ".tmp" + std::to_string(getpid());

  auto fail = [&](const std::string& what) {
    error = what + ": " + std::strerror(errno);
    unlink(temp.c_str());
    return false;
  };
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(temp);
  // Reset so that a short write that sets no errno is reported as EIO.
  errno = 0;
  if (write(fd, body.data(), body.size()) != static_cast<ssize_t>(body.size()) || fsync(fd) != 0) {
    const int cause = errno != 0 ? errno : EIO;
    close(fd);
    errno = cause;
    return fail(temp);
  }
  if (close(fd) != 0) return fail(temp);
  if (rename(temp.c_str(), file.c_str()) != 0) return fail(file);
  return true;
}

}  // namespace kestrova::sim
