// Windy's station API: a GET with the station's ID, the UTC time, the
// temperature in °C (one decimal) and the sea-level pressure in Pa (whole
// pascals), the station's password going as a bearer token in a header,
// never in the address; at most every 5 minutes. Any 2xx answer is taken.
// Section [Windy]: Enabled, StationID, Password (scrambled), Server,
// Interval (minutes).
#pragma once

#include "publish/networks/account_network.h"

namespace kestrova::publish {

inline constexpr char kWindyServer[] = "https://stations.windy.com/api/v2/observation/update";
inline constexpr AccountKeys kWindyKeys{u"Windy", u"StationID", u"Password", kWindyServer, 5};
inline const NetworkInfo kWindyInfo{"windy", "Windy", "net-windy", 5, 5, 60};

inline const settings::SectionType<NetworkAccount> kWindySection{
    settings::SettingKey::WindySection, kWindyKeys.section, [] { return DefaultAccount(kWindyKeys); },
    [](const settings::IniFile& ini) { return ReadAccount(ini, kWindyKeys); },
    [](settings::IniFile& ini, const NetworkAccount& a) { return WriteAccount(ini, kWindyKeys, a); }};

// server?id=..&time=2013-03-07T09%3A05%3A02Z&temp=21.4&pressure=101325,
// with "Authorization: Bearer <password>".
HttpCall WindyCall(const QByteArray& server, const QString& stationId, const QString& password,
                   const NetworkReading& reading, const HttpGetOptions& options);

class WindyNetwork : public AccountNetwork {
 public:
  explicit WindyNetwork(settings::SettingsModel& settings) : AccountNetwork(settings, kWindySection, kWindyInfo) {}

 protected:
  HttpCall Call(const QByteArray& server, const QString& id, const QString& secret, const NetworkReading& reading,
                const HttpGetOptions& options) const override {
    return WindyCall(server, id, secret, reading, options);
  }
};

}  // namespace kestrova::publish
