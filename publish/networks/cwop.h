// CWOP, the Citizen Weather Observer Program, over APRS-IS: a TCP
// connection to one of its servers (tried in turn), the login line, one
// weather packet, and the end. The packet is APRS's complete weather report
// with position and time: the station's latitude and longitude, the time
// of the measurement (UTC), the wind fields unknown, the temperature in
// whole °F and the altimeter setting (QNH) in tenths of hPa, as CWOP's
// guide asks of the pressure. At most every 5 minutes.
//
// APRS-IS says nothing about a packet; a report counts as sent once the
// server answered the login ("# logresp ...") and the packet was written.
// A server that calls a login with a real passcode "unverified" refuses it.
//
// Section [CWOP]: Enabled, StationID, Passcode (-1 for CW/DW/EW stations;
// a number, stored as it is: it is no password but a check of the call
// sign that anyone can work out), Latitude, Longitude (decimal degrees,
// north and east positive), Server ("host:port" entries, blanks or commas
// between), Interval (minutes).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "publish/networks/network.h"
#include "settings/ini_file.h"
#include "settings/settings_model.h"
#include "settings/settings_section.h"

namespace kestrova::publish {

inline constexpr char kCwopServers[] = "cwop.aprs.net:14580 rotate.aprs.net:14580";
inline const NetworkInfo kCwopInfo{"cwop", "CWOP", "net-cwop", 5, 10, 60};

struct CwopSettings {
  bool enabled = false;                                 // "Enabled"
  QString stationId;                                    // "StationID": CW0001, or a radio amateur's call sign
  int passcode = -1;                                    // "Passcode"
  std::optional<double> latitude;                       // "Latitude"
  std::optional<double> longitude;                      // "Longitude"
  QString servers = QString::fromLatin1(kCwopServers);  // "Server"
  int intervalMinutes = 10;                             // "Interval"

  friend bool operator==(const CwopSettings&, const CwopSettings&) = default;
};

CwopSettings ReadCwopSettings(const settings::IniFile& ini);
bool WriteCwopSettings(settings::IniFile& ini, const CwopSettings& s);
inline const settings::SectionType<CwopSettings> kCwopSection{
    settings::SettingKey::CwopSection, u"CWOP", [] { return CwopSettings{}; }, ReadCwopSettings, WriteCwopSettings};

// "host:port" entries of a Server key; an entry without a port gets 14580,
// one that is not an address is left out. "[::1]:14580" for IPv6.
struct CwopServer {
  QString host;
  quint16 port = 14580;
  friend bool operator==(const CwopServer&, const CwopServer&) = default;
};
QList<CwopServer> CwopServerList(const QString& servers);

// "user CW0001 pass -1 vers Kestrova 1.0\r\n"
QByteArray CwopLogin(const QString& stationId, int passcode, const QString& version);
// "4903.50N" and "07201.75W": degrees and minutes to hundredths.
QByteArray AprsLatitude(double degrees);
QByteArray AprsLongitude(double degrees);
// "CW0001>APRS,TCPIP*:@092345z4903.50N/07201.75W_.../...g...t-07b09900\r\n"
QByteArray CwopPacket(const QString& stationId, const QDateTime& time, double latitude, double longitude,
                      double celsius, double altimeterHpa);

class CwopNetwork : public Network {
 public:
  explicit CwopNetwork(settings::SettingsModel& settings) : settings_(settings) {}
  const NetworkInfo& Info() const override { return kCwopInfo; }
  bool Enabled() const override { return Settings().enabled; }
  int IntervalMinutes() const override { return IntervalWithin(kCwopInfo, Settings().intervalMinutes); }
  // Needs the station ID, the position, a server and an altitude.
  NetworkPrepared Prepare(const NetworkReading& reading, const NetworkSeams& seams) override;

 private:
  const CwopSettings& Settings() const { return settings_.Section(kCwopSection); }
  settings::SettingsModel& settings_;
};

}  // namespace kestrova::publish
