// The station's reports to the weather networks: one runner for all of
// them, beside the core. Each measurement this run took is handed in; every
// network that is on gets the first one, and then one whenever its interval
// has passed since its last report (measured on the measurements' times),
// sent on a thread of its own, one at a time. A network whose report still
// goes skips the measurement, so a server that hangs holds up neither the
// station nor the other networks, and no report waits to go out later.
//
// The settings are read at each measurement: a change takes effect with the
// next one. What became of each report comes back as a signal on the
// owner's thread.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "publish/networks/network.h"
#include "publish/networks/network_sender.h"
#include "settings/settings_model.h"

namespace kestrova::publish {

class NetworkReports : public QObject {
  Q_OBJECT
 public:
  // The networks, in the order the status line and the window show them:
  // CWOP, WOW, PWSweather, Windy, OpenWeatherMap. Their sections are taken up
  // in `settings`, which outlives the reports.
  explicit NetworkReports(settings::SettingsModel& settings, NetworkSeams seams = {}, QObject* parent = nullptr);
  ~NetworkReports() override;

  // A measurement this run took.
  void Report(const NetworkReading& reading);

  int Count() const { return static_cast<int>(slots_.size()); }
  const Network& At(int i) const { return *slots_[i].network; }
  // A report of any network still goes.
  bool Running() const;
  void SetSeams(const NetworkSeams& seams) { seams_ = seams; }

 signals:
  // A report ended (network `key` of NetworkInfo).
  void reported(const QString& key, const kestrova::publish::NetworkOutcome& outcome);
  // A network that is on made no report of this measurement, and why.
  void notSent(const QString& key, kestrova::publish::NetworkProblem problem);
  // A network was turned off.
  void switchedOff(const QString& key);

 private:
  struct Slot {
    std::unique_ptr<Network> network;
    std::unique_ptr<NetworkSender> sender;
    std::optional<QDateTime> last;  // the measurement of its last report this run
    bool enabled = false;
  };
  bool Due(const Slot& slot, const QDateTime& time) const;

  settings::SettingsModel& settings_;
  NetworkSeams seams_;
  std::vector<Slot> slots_;
};

}  // namespace kestrova::publish

Q_DECLARE_METATYPE(kestrova::publish::NetworkOutcome)
