// What each network is sent, byte for byte, from a table of readings: the
// values and their rounding, temperatures below zero, a password with every
// special character; CWOP's packet against the examples of the APRS weather
// format; what a report needs before anything is sent; and the sections in
// the settings file.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "publish/networks/cwop.h"
#include "publish/networks/network_common.h"
#include "publish/networks/openweathermap.h"
#include "publish/networks/pwsweather.h"
#include "publish/networks/windy.h"
#include "publish/networks/wow.h"
#include "settings/settings_model.h"

namespace kestrova::publish {
namespace {

const QDateTime kTime(QDate(2013, 3, 7), QTime(9, 5, 2), Qt::UTC);
// Every printable ASCII character that is not a letter or a digit.
const QString kSpecials = QStringLiteral(" !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
const QByteArray kSpecialsEncoded =
    "+%21%22%23%24%25%26%27%28%29%2A%2B%2C-.%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E_%60%7B%7C%7D~";

NetworkReading Reading(double seaLevel, double celsius, QDateTime time = kTime) {
  NetworkReading r;
  r.time = std::move(time);
  r.stationHpa = seaLevel - 12;
  r.celsius = celsius;
  r.altitudeM = 100;
  r.seaLevelHpa = seaLevel;
  r.altimeterHpa = seaLevel - 1;
  return r;
}

struct ValueCase {
  const char* name;
  NetworkReading reading;
  const char* wow;    // the query's values after the key
  const char* windy;  // the query after the ID
  const char* owm;    // the measurement's body
};

const ValueCase kValues[] = {
    {"standard atmosphere, a room's temperature", Reading(1013.25, 21.37),
     "dateutc=2013-03-07+09%3A05%3A02&baromin=29.925&tempf=70.47",
     "time=2013-03-07T09%3A05%3A02Z&temp=21.4&pressure=101325",
     R"([{"station_id":"ST1","dt":1362647102,"temperature":21.4,"pressure":1013.3}])"},
    {"frost, halves away from zero", Reading(1000.05, -12.55),
     "dateutc=2013-03-07+09%3A05%3A02&baromin=29.536&tempf=9.41",
     "time=2013-03-07T09%3A05%3A02Z&temp=-12.6&pressure=100005",
     R"([{"station_id":"ST1","dt":1362647102,"temperature":-12.6,"pressure":1000.1}])"},
    {"below 0 °F, a deep low", Reading(950.004, -40, QDateTime(QDate(2013, 12, 31), QTime(23, 59, 59), Qt::UTC)),
     "dateutc=2013-12-31+23%3A59%3A59&baromin=28.058&tempf=-40.00",
     "time=2013-12-31T23%3A59%3A59Z&temp=-40.0&pressure=95000",
     R"([{"station_id":"ST1","dt":1388534399,"temperature":-40.0,"pressure":950.0}])"},
    {"local time east of UTC is sent as UTC",
     Reading(1013.25, 21.37, QDateTime(QDate(2013, 3, 7), QTime(10, 5, 2), Qt::OffsetFromUTC, 3600)),
     "dateutc=2013-03-07+09%3A05%3A02&baromin=29.925&tempf=70.47",
     "time=2013-03-07T09%3A05%3A02Z&temp=21.4&pressure=101325",
     R"([{"station_id":"ST1","dt":1362647102,"temperature":21.4,"pressure":1013.3}])"},
};

TEST(NetworkRequests, WowTakesTheWeatherUndergroundUnitsWithItsOwnKeys) {
  for (const ValueCase& c : kValues) {
    SCOPED_TRACE(c.name);
    const HttpCall call = WowCall(kWowServer, "917012345", "123456", c.reading, {});
    EXPECT_EQ(call.method, "GET");
    EXPECT_EQ(call.url, QByteArray(kWowServer) + "?siteid=917012345&siteAuthenticationKey=123456&" + c.wow +
                            "&softwaretype=Kestrova");
    EXPECT_TRUE(call.headers.isEmpty());
  }
}

TEST(NetworkRequests, PwsweatherIsTheWeatherUndergroundRequestAtItsAddress) {
  for (const ValueCase& c : kValues) {
    SCOPED_TRACE(c.name);
    const HttpCall call = PwsweatherCall(kPwsweatherServer, "KSTATION", "key", c.reading, {});
    // Weather Underground's time stamp: the hour without a leading zero.
    QByteArray values = c.wow;
    values.replace("+09%3A", "+9%3A");
    EXPECT_EQ(call.url, QByteArray(kPwsweatherServer) + "?ID=KSTATION&PASSWORD=key&" + values +
                            "&softwaretype=Kestrova&action=updateraw");
  }
}

TEST(NetworkRequests, WindyInCelsiusAndPascalsWithThePasswordInAHeader) {
  for (const ValueCase& c : kValues) {
    SCOPED_TRACE(c.name);
    const HttpCall call = WindyCall(kWindyServer, "f0a1b2", "s3cret", c.reading, {});
    EXPECT_EQ(call.url, QByteArray(kWindyServer) + "?id=f0a1b2&" + c.windy);
    EXPECT_EQ(call.headers, QList<QByteArray>{"Authorization: Bearer s3cret"});
  }
}

TEST(NetworkRequests, OpenWeatherMapPostsTheMeasurementAsJson) {
  for (const ValueCase& c : kValues) {
    SCOPED_TRACE(c.name);
    const HttpCall call = OpenWeatherMapMeasurement(kOpenWeatherMapServer, "abc", "ST1", c.reading, {});
    EXPECT_EQ(call.method, "POST");
    EXPECT_EQ(call.url, QByteArray(kOpenWeatherMapServer) + "/measurements?appid=abc");
    EXPECT_EQ(call.headers, QList<QByteArray>{"Content-Type: application/json"});
    EXPECT_EQ(call.body, QByteArray(c.owm));
  }
}

TEST(NetworkRequests, OpenWeatherMapRegistersTheStationWithItsPosition) {
  OpenWeatherMapSettings s;
  s.externalId = QStringLiteral("kestrova-\"utrecht\"");
  s.stationName = QStringLiteral("Tuin \\ Noord");
  s.latitude = 52.0907;
  s.longitude = -5.12;
  const struct {
    const char* name;
    double altitude;
    const char* body;
  } cases[] = {
      {"with an altitude", 12.5,
       R"({"external_id":"kestrova-\"utrecht\"","name":"Tuin \\ Noord","latitude":52.0907,"longitude":-5.12,"altitude":12.5})"},
      {"without one", 0,
       R"({"external_id":"kestrova-\"utrecht\"","name":"Tuin \\ Noord","latitude":52.0907,"longitude":-5.12})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HttpCall call = OpenWeatherMapRegistration(kOpenWeatherMapServer, "k&y", s, c.altitude, {});
    EXPECT_EQ(call.url, QByteArray(kOpenWeatherMapServer) + "/stations?appid=k%26y");
    EXPECT_EQ(call.body, QByteArray(c.body));
  }
  EXPECT_EQ(RegisteredStationId(R"({"ID":"583436dd9643a9000196b8d6","rank":0})"), "583436dd9643a9000196b8d6");
  EXPECT_EQ(RegisteredStationId(R"({"id":"5e1"})"), "5e1");
  EXPECT_EQ(RegisteredStationId("not json"), QString());
}

TEST(NetworkRequests, NoSecretCanAddEndOrChangeAField) {
  const NetworkReading r = Reading(1013.25, 21.37);
  EXPECT_EQ(WowCall(kWowServer, kSpecials, kSpecials, r, {}).url,
            QByteArray(kWowServer) + "?siteid=" + kSpecialsEncoded + "&siteAuthenticationKey=" + kSpecialsEncoded +
                "&dateutc=2013-03-07+09%3A05%3A02&baromin=29.925&tempf=70.47&softwaretype=Kestrova");
  EXPECT_EQ(PwsweatherCall(kPwsweatherServer, "K1", kSpecials, r, {}).url,
            QByteArray(kPwsweatherServer) + "?ID=K1&PASSWORD=" + kSpecialsEncoded +
                "&dateutc=2013-03-07+9%3A05%3A02&baromin=29.925&tempf=70.47&softwaretype=Kestrova&action=updateraw");
  EXPECT_EQ(OpenWeatherMapMeasurement(kOpenWeatherMapServer, kSpecials, "ST1", r, {}).url,
            QByteArray(kOpenWeatherMapServer) + "/measurements?appid=" + kSpecialsEncoded);
  // In a header the bytes go as they are, but a line break cannot start another header.
  EXPECT_EQ(WindyCall(kWindyServer, "id", kSpecials.trimmed() + "\r\nX-Other: 1", r, {}).headers,
            QList<QByteArray>{"Authorization: Bearer " + kSpecials.trimmed().toLatin1() + "X-Other: 1"});
}

// The examples of the APRS weather format (APRS 1.01, chapter 12): a
// complete weather report with position and time,
//   @092345z4903.50N/07201.75W_220/004g005t-07r000p000P000h50b09900wRSW
// with wind, rain and humidity, which this station does not measure. Its
// packet has the same time, position, symbol, temperature and pressure
// fields in the same places, the wind fields unknown ("..."), and the fields
// it has no value for left out.
TEST(CwopPacket, MatchesTheAprsWeatherFormatsExample) {
  const QByteArray example = "@092345z4903.50N/07201.75W_220/004g005t-07r000p000P000h50b09900wRSW";
  QByteArray expected = example;
  expected.replace("220/004g005", ".../...g...").replace("r000p000P000h50", "").replace("wRSW", "");
  const QDateTime time(QDate(2013, 3, 9), QTime(23, 45, 0), Qt::UTC);
  const QByteArray packet = CwopPacket("CW0101", time, 49 + 3.5 / 60, -(72 + 1.75 / 60), (-7 - 32) / 1.8, 990.0);
  EXPECT_EQ(packet, "CW0101>APRS,TCPIP*:" + expected + "\r\n");
  // The position example of the format: 49°03.50'N 072°01.75'W.
  EXPECT_EQ(AprsLatitude(49.058333333), "4903.50N");
  EXPECT_EQ(AprsLongitude(-72.029166667), "07201.75W");
}

TEST(CwopPacket, ValuesAndRounding) {
  const struct {
    const char* name;
    double latitude, longitude, celsius, altimeter;
    const char* fields;  // after "@071209z"
  } cases[] = {
      {"Utrecht", 52.0907, 5.1214, 21.37, 1013.25, "5205.44N/00507.28E_.../...g...t070b10133"},
      {"south and west, minutes carried to a whole degree", -33.999999, -70.999999, 0, 999.94,
       "3400.00S/07100.00W_.../...g...t032b09999"},
      {"one below zero °F", 0.0, 0.0, -18.1, 1000, "0000.00N/00000.00E_.../...g...t-01b10000"},
      {"the coldest three characters hold", 60.5, 179.99, -70, 1050.06, "6030.00N/17959.40E_.../...g...t-94b10501"},
      {"colder than three characters hold: -99", 0, 0, -80, 1000, "0000.00N/00000.00E_.../...g...t-99b10000"},
      {"the date line", 10, -180, 37.8, 1013, "1000.00N/18000.00W_.../...g...t100b10130"},
  };
  const QDateTime time(QDate(2013, 3, 7), QTime(12, 9, 59), Qt::UTC);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CwopPacket("CW0101", time, c.latitude, c.longitude, c.celsius, c.altimeter),
              "CW0101>APRS,TCPIP*:@071209z" + QByteArray(c.fields) + "\r\n");
  }
  EXPECT_EQ(CwopLogin("CW0101", -1, "2.1"), "user CW0101 pass -1 vers Kestrova 2.1\r\n");
  EXPECT_EQ(CwopLogin("PA3XYZ-13", 12345, ""), "user PA3XYZ-13 pass 12345 vers Kestrova 0\r\n");
}

TEST(CwopServers, EntriesTriedInTurn) {
  EXPECT_EQ(CwopServerList(kCwopServers), (QList<CwopServer>{{"cwop.aprs.net", 14580}, {"rotate.aprs.net", 14580}}));
  EXPECT_EQ(CwopServerList(" a.example:23, 127.0.0.1:1;[::1]:9  host"),
            (QList<CwopServer>{{"a.example", 23}, {"127.0.0.1", 1}, {"::1", 9}, {"host", 14580}}));
  EXPECT_EQ(CwopServerList("bad/host:1 x:0 y:70000 :5 a b:c"), (QList<CwopServer>{{"a", 14580}}));
}

// What a report needs; without it nothing is sent, and the problem says why.
TEST(NetworkNeeds, NothingIsSentWithoutWhatANetworkNeeds) {
  settings::SettingsModel settings;
  CwopNetwork cwop(settings);
  WowNetwork wow(settings);
  OpenWeatherMapNetwork owm(settings);
  CwopSettings c;
  c.enabled = true;
  c.stationId = "cw0101";
  c.latitude = 52;
  c.longitude = 5;
  settings.SetSection(kCwopSection, c);
  NetworkAccount w = DefaultAccount(kWowKeys);
  w.id = "917";
  w.secret = " 123456 ";
  settings.SetSection(kWowSection, w);
  OpenWeatherMapSettings o;
  o.apiKey = "k";
  settings.SetSection(kOpenWeatherMapSection, o);
  NetworkReading noAltitude = Reading(1013, 10);
  noAltitude.altitudeM = 0;

  const struct {
    const char* name;
    Network& network;
    std::function<void()> change;
    NetworkReading reading;
    NetworkProblem problem;
  } cases[] = {
      {"CWOP with everything", cwop, [] {}, Reading(1013, 10), NetworkProblem::None},
      {"CWOP without an altitude", cwop, [] {}, noAltitude, NetworkProblem::AltitudeMissing},
      {"CWOP without a longitude", cwop,
       [&] {
         c.longitude.reset();
         settings.SetSection(kCwopSection, c);
       },
       Reading(1013, 10), NetworkProblem::PositionMissing},
      {"CWOP with an ID APRS cannot carry", cwop,
       [&] {
         c.longitude = 5;
         c.stationId = "CW 0101";
         settings.SetSection(kCwopSection, c);
       },
       Reading(1013, 10), NetworkProblem::AccountMissing},
      {"CWOP without a server", cwop,
       [&] {
         c.stationId = "CW0101";
         c.servers = "::";
         settings.SetSection(kCwopSection, c);
       },
       Reading(1013, 10), NetworkProblem::ServerRefused},
      {"WOW with everything", wow, [] {}, Reading(1013, 10), NetworkProblem::None},
      {"WOW without an altitude: no sea-level pressure", wow, [] {}, noAltitude, NetworkProblem::AltitudeMissing},
      {"WOW with a key of blanks", wow,
       [&] {
         w.secret = "  ";
         settings.SetSection(kWowSection, w);
       },
       Reading(1013, 10), NetworkProblem::AccountMissing},
      {"WOW over plain http elsewhere", wow,
       [&] {
         w.secret = "1";
         w.server = "http://wow.example/automaticreading";
         settings.SetSection(kWowSection, w);
       },
       Reading(1013, 10), NetworkProblem::ServerRefused},
      {"WOW over plain http on this computer", wow,
       [&] {
         w.server = "http://127.0.0.1:8080/automaticreading";
         settings.SetSection(kWowSection, w);
       },
       Reading(1013, 10), NetworkProblem::None},
      {"WOW with a password in the address", wow,
       [&] {
         w.server = "https://u:p@wow.example/";
         settings.SetSection(kWowSection, w);
       },
       Reading(1013, 10), NetworkProblem::ServerRefused},
      {"OpenWeatherMap to register without a position", owm, [] {}, Reading(1013, 10), NetworkProblem::PositionMissing},
      {"OpenWeatherMap registered before needs no position", owm,
       [&] {
         o.stationId = "5e1";
         settings.SetSection(kOpenWeatherMapSection, o);
       },
       Reading(1013, 10), NetworkProblem::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    const NetworkPrepared prepared = c.network.Prepare(c.reading, {});
    EXPECT_EQ(prepared.problem, c.problem);
    EXPECT_EQ(bool(prepared.job), c.problem == NetworkProblem::None);
  }
}

TEST(NetworkIntervals, TheNetworksLimitsHold) {
  EXPECT_EQ(IntervalWithin(kCwopInfo, 1), 5) << "CWOP: at most every 5 minutes";
  EXPECT_EQ(IntervalWithin(kWowInfo, 2), 5);
  EXPECT_EQ(IntervalWithin(kWindyInfo, 4), 5);
  EXPECT_EQ(IntervalWithin(kPwsweatherInfo, 1), 1);
  EXPECT_EQ(IntervalWithin(kCwopInfo, 0), 10) << "none chosen: the network's default";
  EXPECT_EQ(IntervalWithin(kOpenWeatherMapInfo, 600), 60);
}

// The sections go into the file only once the user set something in them;
// the secrets scrambled, the positions with a point, and what a script
// wrote read back.
TEST(NetworkSettings, WrittenOnlyOnceSetSecretsScrambled) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Kestrova.ini");
  {
    settings::SettingsModel settings;
    settings.LoadFile(path);
    for (const auto* type : {&kWowSection, &kPwsweatherSection, &kWindySection}) settings.Section(*type);
    settings.Section(kCwopSection);
    settings.Section(kOpenWeatherMapSection);
    ASSERT_TRUE(settings.SaveFile(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (const char* section : {"[CWOP]", "[WOW]", "[PWSweather]", "[Windy]", "[OpenWeatherMap]"})
      EXPECT_FALSE(bytes.contains(section)) << section;
  }
  {
    settings::SettingsModel settings;
    settings.LoadFile(path);
    NetworkAccount w = settings.Section(kWowSection);
    w.enabled = true;
    w.id = "917012345";
    w.secret = "geheim-123";
    settings.SetSection(kWowSection, w);
    CwopSettings c;
    c.stationId = "CW0101";
    c.latitude = 52.0907;
    c.longitude = -5.5;
    settings.SetSection(kCwopSection, c);
    ASSERT_TRUE(settings.SaveFile(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("[WOW]\r\nEnabled=1\r\nSiteID=917012345\r\nAuthKey="));
    EXPECT_FALSE(bytes.contains("geheim-123"));
    EXPECT_TRUE(
        bytes.contains("[CWOP]\r\nEnabled=0\r\nStationID=CW0101\r\nPasscode=-1\r\nLatitude=52.0907\r\n"
                       "Longitude=-5.5\r\n"));
    EXPECT_FALSE(bytes.contains("[Windy]"));
  }
  {
    settings::SettingsModel settings;
    settings.LoadFile(path);
    EXPECT_EQ(settings.Section(kWowSection).secret, "geheim-123");
    EXPECT_EQ(settings.Section(kCwopSection).latitude, 52.0907);
  }
  // Written by a script: the keys the issue names, as people write them.
  QFile script(path);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("[CWOP]\r\nStationID=EW1234\r\nPasscode=-1\r\nLatitude=-33.87\r\nLongitude=151,21\r\nInterval=2\r\n");
  script.close();
  settings::SettingsModel settings;
  settings.LoadFile(path);
  const CwopSettings& c = settings.Section(kCwopSection);
  EXPECT_EQ(c.stationId, "EW1234");
  EXPECT_EQ(c.latitude, -33.87);
  EXPECT_EQ(c.longitude, 151.21);
  EXPECT_EQ(c.servers, QString::fromLatin1(kCwopServers));
  EXPECT_EQ(IntervalWithin(kCwopInfo, c.intervalMinutes), 5);
}

}  // namespace
}  // namespace kestrova::publish
