// OpenWeatherMap's weather station API: the station is registered once
// with its position (POST <server>/stations, answered with its ID), then
// each report is one measurement posted as JSON (POST <server>/measurements:
// the station's ID, the time in Unix seconds, the temperature in °C and the
// sea-level pressure in hPa, one decimal each), the API key in the query.
// Any 2xx answer is taken. The ID the registration gave is kept in the
// section, so a station is registered only once.
//
// Section [OpenWeatherMap]: Enabled, ApiKey (scrambled), StationID (given
// by the registration, or typed in for a station registered before),
// ExternalID, StationName, Latitude, Longitude, Server, Interval (minutes).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

#include "publish/networks/network.h"
#include "publish/networks/network_common.h"
#include "settings/ini_file.h"
#include "settings/settings_model.h"
#include "settings/settings_section.h"

namespace kestrova::publish {

inline constexpr char kOpenWeatherMapServer[] = "https://api.openweathermap.org/data/3.0";
inline const NetworkInfo kOpenWeatherMapInfo{"openweathermap", "OpenWeatherMap", "net-owm", 1, 5, 60};

struct OpenWeatherMapSettings {
  bool enabled = false;                                         // "Enabled"
  QString apiKey;                                               // "ApiKey"
  QString stationId;                                            // "StationID"
  QString externalId = QStringLiteral("kestrova");              // "ExternalID"
  QString stationName = QStringLiteral("Kestrova");             // "StationName"
  std::optional<double> latitude;                               // "Latitude"
  std::optional<double> longitude;                              // "Longitude"
  QString server = QString::fromLatin1(kOpenWeatherMapServer);  // "Server"
  int intervalMinutes = 5;                                      // "Interval"

  friend bool operator==(const OpenWeatherMapSettings&, const OpenWeatherMapSettings&) = default;
};

OpenWeatherMapSettings ReadOpenWeatherMapSettings(const settings::IniFile& ini);
bool WriteOpenWeatherMapSettings(settings::IniFile& ini, const OpenWeatherMapSettings& s);
inline const settings::SectionType<OpenWeatherMapSettings> kOpenWeatherMapSection{
    settings::SettingKey::OpenWeatherMapSection, u"OpenWeatherMap", [] { return OpenWeatherMapSettings{}; },
    ReadOpenWeatherMapSettings, WriteOpenWeatherMapSettings};

// {"external_id":"kestrova","name":"Kestrova","latitude":52.09,"longitude":5.12,"altitude":12}
// (the altitude only when one is set).
HttpCall OpenWeatherMapRegistration(const QByteArray& server, const QString& apiKey, const OpenWeatherMapSettings& s,
                                    double altitudeM, const HttpGetOptions& options);
// [{"station_id":"..","dt":1362647102,"temperature":21.4,"pressure":1013.3}]
HttpCall OpenWeatherMapMeasurement(const QByteArray& server, const QString& apiKey, const QString& stationId,
                                   const NetworkReading& reading, const HttpGetOptions& options);
// The station's ID in a registration's answer ("ID", or "id"); empty when none.
QString RegisteredStationId(const QByteArray& answer);

class OpenWeatherMapNetwork : public Network {
 public:
  explicit OpenWeatherMapNetwork(settings::SettingsModel& settings) : settings_(settings) {}
  const NetworkInfo& Info() const override { return kOpenWeatherMapInfo; }
  bool Enabled() const override { return Settings().enabled; }
  int IntervalMinutes() const override { return IntervalWithin(kOpenWeatherMapInfo, Settings().intervalMinutes); }
  // Needs the API key, a server, an altitude and, for the registration, the position.
  NetworkPrepared Prepare(const NetworkReading& reading, const NetworkSeams& seams) override;
  // Keeps the ID a registration gave.
  void Keep(const NetworkOutcome& outcome) override;

 private:
  const OpenWeatherMapSettings& Settings() const { return settings_.Section(kOpenWeatherMapSection); }
  settings::SettingsModel& settings_;
};

}  // namespace kestrova::publish
