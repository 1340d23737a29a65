// PWSweather: the Weather Underground request (the same fields, units and
// rounding) at its own address, with the station ID and its API key in
// place of the password. Its answer is text: an answer that says "error"
// is a refusal even with a 2xx status. Section [PWSweather]: Enabled,
// StationID, ApiKey (scrambled), Server, Interval (minutes).
#pragma once

#include "publish/networks/account_network.h"

namespace kestrova::publish {

inline constexpr char kPwsweatherServer[] = "https://pws.pwsweather.com/pwsupdate/pwsupdate.php";
inline constexpr AccountKeys kPwsweatherKeys{u"PWSweather", u"StationID", u"ApiKey", kPwsweatherServer, 5};
inline const NetworkInfo kPwsweatherInfo{"pwsweather", "PWSweather", "net-pwsweather", 1, 5, 60};

inline const settings::SectionType<NetworkAccount> kPwsweatherSection{
    settings::SettingKey::PwsweatherSection, kPwsweatherKeys.section, [] { return DefaultAccount(kPwsweatherKeys); },
    [](const settings::IniFile& ini) { return ReadAccount(ini, kPwsweatherKeys); },
    [](settings::IniFile& ini, const NetworkAccount& a) { return WriteAccount(ini, kPwsweatherKeys, a); }};

// server?ID=..&PASSWORD=..&dateutc=2013-03-07+9%3A05%3A02&baromin=29.925
// &tempf=70.47&softwaretype=Kestrova&action=updateraw
HttpCall PwsweatherCall(const QByteArray& server, const QString& stationId, const QString& apiKey,
                        const NetworkReading& reading, const HttpGetOptions& options);
NetworkOutcome::Result PwsweatherVerdict(const HttpReply& reply);

class PwsweatherNetwork : public AccountNetwork {
 public:
  explicit PwsweatherNetwork(settings::SettingsModel& settings)
      : AccountNetwork(settings, kPwsweatherSection, kPwsweatherInfo) {}

 protected:
  HttpCall Call(const QByteArray& server, const QString& id, const QString& secret, const NetworkReading& reading,
                const HttpGetOptions& options) const override {
    return PwsweatherCall(server, id, secret, reading, options);
  }
  HttpVerdict Verdict() const override { return PwsweatherVerdict; }
};

}  // namespace kestrova::publish
