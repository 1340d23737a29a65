// The Met Office's Weather Observations Website (WOW), and the Belgian
// one (WOW-BE), which takes the same request at its own address: a GET
// with the site ID and its authentication key, the UTC time, the sea-level
// pressure in inches of mercury and the temperature in °F, at most every
// 5 minutes. Any 2xx answer is taken. Section [WOW]: Enabled, SiteID,
// AuthKey (scrambled), Server, Interval (minutes).
#pragma once

#include "publish/networks/account_network.h"

namespace kestrova::publish {

inline constexpr char kWowServer[] = "https://wow.metoffice.gov.uk/automaticreading";
inline constexpr char kWowBelgiumServer[] = "https://wow.meteo.be/api/v2/send";
inline constexpr AccountKeys kWowKeys{u"WOW", u"SiteID", u"AuthKey", kWowServer, 5};
inline const NetworkInfo kWowInfo{"wow", "WOW", "net-wow", 5, 5, 60};

inline const settings::SectionType<NetworkAccount> kWowSection{
    settings::SettingKey::WowSection, kWowKeys.section, [] { return DefaultAccount(kWowKeys); },
    [](const settings::IniFile& ini) { return ReadAccount(ini, kWowKeys); },
    [](settings::IniFile& ini, const NetworkAccount& a) { return WriteAccount(ini, kWowKeys, a); }};

// server?siteid=..&siteAuthenticationKey=..&dateutc=2013-03-07+09%3A05%3A02
// &baromin=29.925&tempf=70.47&softwaretype=Kestrova
HttpCall WowCall(const QByteArray& server, const QString& siteId, const QString& authKey, const NetworkReading& reading,
                 const HttpGetOptions& options);

class WowNetwork : public AccountNetwork {
 public:
  explicit WowNetwork(settings::SettingsModel& settings) : AccountNetwork(settings, kWowSection, kWowInfo) {}

 protected:
  HttpCall Call(const QByteArray& server, const QString& id, const QString& secret, const NetworkReading& reading,
                const HttpGetOptions& options) const override {
    return WowCall(server, id, secret, reading, options);
  }
};

}  // namespace kestrova::publish
