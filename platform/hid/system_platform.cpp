// The platform the deliverables install: real devices, then simulated ones
// when KESTROVA_SIM_DIR names their directory.

#include <cstdlib>
#include <cstring>

#include "platform/hid/hid_platforms.h"
#include "platform/hid/sim_wire.h"

namespace kestrova::platform {
namespace {

// The directory of simulated devices, without trailing slashes; empty when
// the variable is unset or empty, i.e. simulated devices are invisible.
std::string SimulatedDirectory() {
  const char* value = std::getenv(simwire::kSimDirVariable);
  std::string dir = value != nullptr ? value : "";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// True when the simulated path names an entry directly inside `dir`.
bool LiesIn(const std::string& path, const std::string& dir) {
  const std::string socketPath = path.substr(std::strlen(simwire::kPathPrefix));
  const auto slash = socketPath.rfind('/');
  if (slash == std::string::npos || slash + 1 == socketPath.size()) return false;
  const std::string parent = slash == 0 ? "/" : socketPath.substr(0, slash);
  return parent == dir;
}

class SystemPlatform final : public sensor::HidPlatform {
 public:
  std::optional<std::vector<std::string>> ListPaths() override {
    auto listed = ListDevices();
    if (!listed) return std::nullopt;
    std::vector<std::string> paths;
    paths.reserve(listed->size());
    for (sensor::HidListed& device : *listed) paths.push_back(std::move(device.path));
    return paths;
  }

  std::optional<std::vector<sensor::HidListed>> ListDevices() override {
    auto real = hidraw_->ListDevices();
    const std::string dir = SimulatedDirectory();
    if (dir.empty()) return real;
    // A failed hidraw listing does not hide the simulated devices.
    std::vector<sensor::HidListed> all = real.value_or(std::vector<sensor::HidListed>{});
    if (auto simulated = MakeSimulatedPlatform(dir)->ListDevices()) {
      all.insert(all.end(), std::make_move_iterator(simulated->begin()), std::make_move_iterator(simulated->end()));
    } else if (!real) {
      return std::nullopt;
    }
    return all;
  }

  std::unique_ptr<sensor::HidDevice> Open(const std::string& path) override {
    if (!IsSimulatedPath(path)) return hidraw_->Open(path);
    const std::string dir = SimulatedDirectory();
    if (dir.empty() || !LiesIn(path, dir)) return nullptr;
    return simulated_->Open(path);
  }

  std::optional<sensor::HidAttributes> Attributes(sensor::HidDevice& device) override {
    // Each platform answers only for its own devices.
    if (auto attributes = hidraw_->Attributes(device)) return attributes;
    return simulated_->Attributes(device);
  }

  std::optional<std::string> String(sensor::HidDevice& device, sensor::HidString which) override {
    if (auto text = hidraw_->String(device, which)) return text;
    return simulated_->String(device, which);
  }

 private:
  std::unique_ptr<sensor::HidPlatform> hidraw_ = MakeHidrawPlatform();
  // Opens and queries simulated devices; its directory is not used for that.
  std::unique_ptr<sensor::HidPlatform> simulated_ = MakeSimulatedPlatform("");
};

}  // namespace

sensor::HidPlatform& SystemHidPlatform() {
  static SystemPlatform platform;
  return platform;
}

}  // namespace kestrova::platform
