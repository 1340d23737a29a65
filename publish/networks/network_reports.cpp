#include "publish/networks/network_reports.h"

#include "publish/networks/cwop.h"
#include "publish/networks/openweathermap.h"
#include "publish/networks/pwsweather.h"
#include "publish/networks/windy.h"
#include "publish/networks/wow.h"

namespace kestrova::publish {

NetworkReports::NetworkReports(settings::SettingsModel& settings, NetworkSeams seams, QObject* parent)
    : QObject(parent), settings_(settings), seams_(std::move(seams)) {
  std::vector<std::unique_ptr<Network>> networks;
  networks.push_back(std::make_unique<CwopNetwork>(settings));
  networks.push_back(std::make_unique<WowNetwork>(settings));
  networks.push_back(std::make_unique<PwsweatherNetwork>(settings));
  networks.push_back(std::make_unique<WindyNetwork>(settings));
  networks.push_back(std::make_unique<OpenWeatherMapNetwork>(settings));
  for (auto& network : networks) {
    Slot slot;
    slot.sender = std::make_unique<NetworkSender>(network->Info().thread);
    slot.enabled = network->Enabled();
    slot.network = std::move(network);
    slots_.push_back(std::move(slot));
  }
  // A network turned off says so at once; one turned on reports with the
  // next measurement.
  const auto follow = [this] {
    for (Slot& slot : slots_) {
      const bool enabled = slot.network->Enabled();
      if (slot.enabled && !enabled) emit switchedOff(QString::fromLatin1(slot.network->Info().key));
      slot.enabled = enabled;
    }
  };
  connect(&settings_, &settings::SettingsModel::changed, this, follow);
  connect(&settings_, &settings::SettingsModel::loaded, this, follow);
}

NetworkReports::~NetworkReports() = default;

bool NetworkReports::Due(const Slot& slot, const QDateTime& time) const {
  if (!slot.last || time < *slot.last) return true;
  return slot.last->secsTo(time) >= qint64(slot.network->IntervalMinutes()) * 60;
}

void NetworkReports::Report(const NetworkReading& reading) {
  for (Slot& slot : slots_) {
    Network& network = *slot.network;
    if (!network.Enabled() || !Due(slot, reading.time)) continue;
    const QString key = QString::fromLatin1(network.Info().key);
    if (slot.sender->Running()) {
      emit notSent(key, NetworkProblem::StillRunning);
      continue;
    }
    NetworkPrepared prepared = network.Prepare(reading, seams_);
    if (prepared.problem != NetworkProblem::None) {
      emit notSent(key, prepared.problem);
      continue;
    }
    slot.last = reading.time;
    slot.sender->Send(std::move(prepared.job), [this, &network, key](const NetworkOutcome& outcome) {
      network.Keep(outcome);
      emit reported(key, outcome);
    });
  }
}

bool NetworkReports::Running() const {
  for (const Slot& slot : slots_)
    if (slot.sender->Running()) return true;
  return false;
}

}  // namespace kestrova::publish
