// A network that takes a report as one HTTP request with a station ID, a
// secret and a base URL (WOW, PWSweather, Windy): its section is a
// NetworkAccount, and the network says only how its request is made and, where
// a 2xx status is not enough, how its answer reads.
#pragma once

#include "publish/networks/network.h"
#include "publish/networks/network_common.h"
#include "settings/settings_model.h"

namespace kestrova::publish {

NetworkAccount DefaultAccount(const AccountKeys& keys);

class AccountNetwork : public Network {
 public:
  AccountNetwork(settings::SettingsModel& settings, const settings::SectionType<NetworkAccount>& type,
                 const NetworkInfo& info)
      : settings_(settings), type_(type), info_(info) {}

  const NetworkInfo& Info() const override { return info_; }
  bool Enabled() const override { return Account().enabled; }
  int IntervalMinutes() const override { return IntervalWithin(info_, Account().intervalMinutes); }
  // Needs the trimmed ID and secret, a Server it may send them to, and a
  // sea-level pressure (an altitude).
  NetworkPrepared Prepare(const NetworkReading& reading, const NetworkSeams& seams) override;

 protected:
  const NetworkAccount& Account() const { return settings_.Section(type_); }
  virtual HttpCall Call(const QByteArray& server, const QString& id, const QString& secret,
                        const NetworkReading& reading, const HttpGetOptions& options) const = 0;
  virtual HttpVerdict Verdict() const { return nullptr; }

 private:
  settings::SettingsModel& settings_;
  const settings::SectionType<NetworkAccount>& type_;
  const NetworkInfo& info_;
};

}  // namespace kestrova::publish
