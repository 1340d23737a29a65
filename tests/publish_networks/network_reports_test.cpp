// The runner against local servers of each network's kind: an HTTPS server
// with a certificate the test made for WOW, PWSweather, Windy and
// OpenWeatherMap, an APRS-IS server for CWOP. What arrives is compared byte
// for byte; refusals, silence, resets and an unknown certificate end as the
// network's answer or as no answer; intervals and a report still going
// hold up nothing.
#include "publish/networks/network_reports.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTest>

#include "publish/networks/cwop.h"
#include "publish/networks/openweathermap.h"
#include "publish/networks/pwsweather.h"
#include "publish/networks/windy.h"
#include "publish/networks/wow.h"
#include "tests/platform_services/env_guard.h"
#include "tests/publish_networks/network_servers.h"

namespace kestrova::publish {
namespace {

using testing::AprsIsServer;
using testing::AprsMode;
using testing::HttpsAnswer;
using testing::HttpsMode;
using testing::LoopbackHttpsServer;
using testing::SeenRequest;
using testing::TestCertificate;

const QDateTime kTime(QDate(2013, 3, 7), QTime(9, 5, 2), Qt::UTC);
// A secret with every printable ASCII character that is not a letter or a digit.
const QString kSecret = QStringLiteral("p!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~w");
const QByteArray kSecretEncoded =
    "p%21%22%23%24%25%26%27%28%29%2A%2B%2C-.%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E_%60%7B%7C%7D~w";

NetworkReading Reading(QDateTime time = kTime) {
  NetworkReading r;
  r.time = std::move(time);
  r.stationHpa = 1001.2;
  r.celsius = 21.37;
  r.altitudeM = 100;
  r.seaLevelHpa = 1013.25;
  r.altimeterHpa = 1012.25;
  return r;
}

// A port nothing listens on: a connection to it is refused.
int ClosedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  return probe.serverPort();
}

TestCertificate& Certificate() {
  static TestCertificate certificate;
  static const bool made = certificate.Make();
  EXPECT_TRUE(made) << "openssl could not make a certificate";
  return certificate;
}

// The runner with settings of its own, and what it told.
struct Runner {
  explicit Runner(bool trustTheTestCertificate = true, int timeoutMs = 2000)
      : reports(settings, {trustTheTestCertificate ? Certificate().CertFile().toLocal8Bit() : QByteArray(), timeoutMs,
                           timeoutMs}) {
    QObject::connect(&reports, &NetworkReports::reported, [this](const QString& key, const NetworkOutcome& o) {
      outcomes.push_back({key, o});
    });
    QObject::connect(&reports, &NetworkReports::notSent, [this](const QString& key, NetworkProblem p) {
      problems.push_back({key, p});
    });
  }
  // One measurement, and the wait for every report it started.
  void Report(const NetworkReading& reading = Reading()) {
    reports.Report(reading);
    Wait();
  }
  void Wait() {
    EXPECT_TRUE(QTest::qWaitFor([this] { return !reports.Running(); }, 15000));
    QCoreApplication::processEvents();
  }
  void Account(const settings::SectionType<NetworkAccount>& type, const QString& server, const QString& id = "917",
               const QString& secret = kSecret, int interval = 5) {
    settings.SetSection(type, NetworkAccount{true, id, secret, server, interval});
  }
  void Cwop(const QString& servers, int passcode = -1) {
    CwopSettings c;
    c.enabled = true;
    c.stationId = "cw0101";
    c.passcode = passcode;
    c.latitude = 52.0907;
    c.longitude = 5.1214;
    c.servers = servers;
    settings.SetSection(kCwopSection, c);
  }
  NetworkOutcome Last() const { return outcomes.empty() ? NetworkOutcome{} : outcomes.back().second; }

  settings::SettingsModel settings;
  NetworkReports reports;
  std::vector<std::pair<QString, NetworkOutcome>> outcomes;
  std::vector<std::pair<QString, NetworkProblem>> problems;
};

class NetworkReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* proxy : {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy", "ALL_PROXY"}) env_.Unset(proxy);
    env_.Set("no_proxy", "*");
  }
  EnvGuard env_;
};

TEST_F(NetworkReportsTest, EachHttpNetworkSendsItsExactRequestOverHttps) {
  struct Case {
    const char* name;
    std::function<void(Runner&, const QString& base)> configure;
    HttpsAnswer answer;
    SeenRequest expected;
    const char* key;
    const char* said;  // the network's answer as kept
  };
  const Case cases[] = {
      {"WOW",
       [](Runner& r, const QString& base) { r.Account(kWowSection, base + "/automaticreading"); },
       {200, "{}"},
       {"GET",
        "/automaticreading?siteid=917&siteAuthenticationKey=" + kSecretEncoded +
            "&dateutc=2013-03-07+09%3A05%3A02&baromin=29.925&tempf=70.47&softwaretype=Kestrova",
        "", "", "", ""},
       "wow",
       "{}"},
      {"PWSweather",
       [](Runner& r, const QString& base) { r.Account(kPwsweatherSection, base + "/pwsupdate/pwsupdate.php", "KS1"); },
       {200, "Data Logged and posted in METAR mirror.\n"},
       {"GET",
        "/pwsupdate/pwsupdate.php?ID=KS1&PASSWORD=" + kSecretEncoded +
            "&dateutc=2013-03-07+9%3A05%3A02&baromin=29.925&tempf=70.47&softwaretype=Kestrova&action=updateraw",
        "", "", "", ""},
       "pwsweather",
       "Data Logged and posted in METAR mirror."},
      {"Windy",
       [](Runner& r, const QString& base) { r.Account(kWindySection, base + "/api/v2/observation/update", "f0a1"); },
       {200, "SUCCESS"},
       {"GET", "/api/v2/observation/update?id=f0a1&time=2013-03-07T09%3A05%3A02Z&temp=21.4&pressure=101325",
        "Bearer " + kSecret, "", "", ""},
       "windy",
       "SUCCESS"},
      {"OpenWeatherMap, registered before",
       [](Runner& r, const QString& base) {
         OpenWeatherMapSettings o;
         o.enabled = true;
         o.apiKey = kSecret;
         o.stationId = "5e1";
         o.server = base + "/data/3.0";
         r.settings.SetSection(kOpenWeatherMapSection, o);
       },
       {204, ""},
       {"POST", "/data/3.0/measurements?appid=" + kSecretEncoded, "", "application/json", "",
        R"([{"station_id":"5e1","dt":1362647102,"temperature":21.4,"pressure":1013.3}])"},
       "openweathermap",
       "HTTP 204"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpsServer server;
    ASSERT_TRUE(server.Start(Certificate(), {c.answer}));
    Runner runner;
    c.configure(runner, server.Base());
    runner.Report();
    const SeenRequest r = server.Next();
    EXPECT_EQ(r.method, c.expected.method);
    EXPECT_EQ(r.path, c.expected.path);
    EXPECT_EQ(r.authorization, c.expected.authorization);
    EXPECT_EQ(r.type, c.expected.type);
    EXPECT_EQ(r.body, c.expected.body);
    EXPECT_TRUE(r.agent.startsWith("Kestrova")) << r.agent.toStdString();
    EXPECT_EQ(server.Unread(), QByteArray()) << "one request";
    ASSERT_EQ(runner.outcomes.size(), 1u);
    EXPECT_EQ(runner.outcomes[0].first, c.key);
    EXPECT_EQ(runner.Last().result, NetworkOutcome::Result::Sent);
    EXPECT_EQ(runner.Last().answer, c.said);
  }
}

TEST_F(NetworkReportsTest, RefusalsSilenceResetsAndStrangeCertificates) {
  using R = NetworkOutcome::Result;
  struct Case {
    const char* name;
    const settings::SectionType<NetworkAccount>* type;
    HttpsMode mode;
    HttpsAnswer answer;
    bool trusted;
    R result;
    const char* answerStarts;  // the kept answer starts so
  } cases[] = {
      {"refused with the network's words, the key masked",
       &kWowSection,
       HttpsMode::Answer,
       {401, "Invalid key " + kSecret.toUtf8() + "\nsecond line"},
       true,
       R::Refused,
       "Invalid key ***"},
      {"a server error", &kWindySection, HttpsMode::Answer, {500, ""}, true, R::Refused, "HTTP 500"},
      {"PWSweather's error in a 200 answer",
       &kPwsweatherSection,
       HttpsMode::Answer,
       {200, "ERROR: Not a vailid Station ID"},
       true,
       R::Refused,
       "ERROR: Not a vailid Station ID"},
      {"silence until the time-out", &kWowSection, HttpsMode::Silent, {200, ""}, true, R::NoAnswer, "Timeout"},
      {"a reset", &kWowSection, HttpsMode::Reset, {200, ""}, true, R::NoAnswer, ""},
      {"a certificate nobody vouches for", &kWowSection, HttpsMode::Answer, {200, "{}"}, false, R::NoAnswer, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpsServer server;
    ASSERT_TRUE(server.Start(Certificate(), {c.answer}, c.mode));
    Runner runner(c.trusted, 1000);
    runner.Account(*c.type, server.Base() + "/x");
    QElapsedTimer clock;
    clock.start();
    runner.Report();
    EXPECT_LT(clock.elapsed(), 5000) << "bounded by the time-outs";
    ASSERT_EQ(runner.outcomes.size(), 1u);
    EXPECT_EQ(runner.Last().result, c.result);
    EXPECT_TRUE(runner.Last().answer.startsWith(QString::fromUtf8(c.answerStarts), Qt::CaseInsensitive))
        << runner.Last().answer.toStdString();
    EXPECT_FALSE(runner.Last().answer.contains(kSecret));
    EXPECT_FALSE(runner.Last().answer.isEmpty());
  }
  // Nothing listens at all.
  Runner runner;
  runner.Account(kWowSection, QStringLiteral("https://127.0.0.1:%1/x").arg(ClosedPort()));
  runner.Report();
  EXPECT_EQ(runner.Last().result, R::NoAnswer);
}

// The first measurement is reported, then one whenever the interval has
// passed on the measurements' times; a report that still goes makes the
// next due measurement skip, at once, and no report waits to go later.
TEST_F(NetworkReportsTest, FirstMeasurementThenTheIntervalAndNothingWaits) {
  LoopbackHttpsServer server;
  ASSERT_TRUE(server.Start(Certificate(), {{200, "Data Logged"}}));
  Runner runner;
  runner.Account(kPwsweatherSection, server.Base() + "/p", "KS1", "key", 5);
  const struct {
    int minute;
    bool sent;
  } steps[] = {{0, true}, {1, false}, {4, false}, {5, true}, {9, false}, {10, true}, {16, true}, {3, true}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.minute);
    const QDateTime time = kTime.addSecs(s.minute * 60);
    runner.Report(Reading(time));
    const SeenRequest r = s.sent ? server.Next() : server.Next(300);
    EXPECT_EQ(!r.Empty(), s.sent);
    if (s.sent) {
      // The measurement's own time, whatever the clock says now.
      EXPECT_TRUE(r.path.contains("&dateutc=2013-03-07+9%3A" + time.toString("mm") + "%3A02&")) << r.path.toStdString();
    }
  }

  LoopbackHttpsServer silent;
  ASSERT_TRUE(silent.Start(Certificate(), {{200, ""}}, HttpsMode::Silent));
  Runner hanging(true, 1500);
  hanging.Account(kWowSection, silent.Base() + "/x");
  QElapsedTimer clock;
  clock.start();
  hanging.reports.Report(Reading());
  hanging.reports.Report(Reading(kTime.addSecs(300)));
  EXPECT_LT(clock.elapsed(), 500) << "the measurement is never held up";
  ASSERT_EQ(hanging.problems.size(), 1u);
  EXPECT_EQ(hanging.problems[0].second, NetworkProblem::StillRunning);
  hanging.Wait();
  ASSERT_EQ(hanging.outcomes.size(), 1u);
  EXPECT_FALSE(silent.Next().Empty());
  EXPECT_EQ(silent.Unread(), QByteArray()) << "the skipped report did not go later";
}

// OpenWeatherMap: the station is registered once with its position; the
// ID it gets is kept in the settings, and the next report posts at once.
TEST_F(NetworkReportsTest, OpenWeatherMapRegistersOnceAndKeepsTheId) {
  LoopbackHttpsServer server;
  ASSERT_TRUE(server.Start(Certificate(), {{201, R"({"ID":"583436dd","external_id":"kestrova"})"}, {204, ""}}));
  Runner runner;
  OpenWeatherMapSettings o;
  o.enabled = true;
  o.apiKey = "k3y";
  o.latitude = 52.0907;
  o.longitude = 5.1214;
  o.server = server.Base() + "/data/3.0";
  runner.settings.SetSection(kOpenWeatherMapSection, o);
  runner.Report();
  const SeenRequest registration = server.Next();
  EXPECT_EQ(registration.method, "POST");
  EXPECT_EQ(registration.path, "/data/3.0/stations?appid=k3y");
  EXPECT_EQ(registration.body,
            R"({"external_id":"kestrova","name":"Kestrova","latitude":52.0907,"longitude":5.1214,"altitude":100.0})");
  EXPECT_EQ(server.Next().body, R"([{"station_id":"583436dd","dt":1362647102,"temperature":21.4,"pressure":1013.3}])");
  EXPECT_EQ(runner.Last().result, NetworkOutcome::Result::Sent);
  EXPECT_EQ(runner.settings.Section(kOpenWeatherMapSection).stationId, "583436dd");
  runner.Report(Reading(kTime.addSecs(300)));
  EXPECT_EQ(server.Next().path, "/data/3.0/measurements?appid=k3y");
  EXPECT_EQ(server.Unread(), QByteArray());

  // A registration refused: no measurement, the answer kept.
  LoopbackHttpsServer refusing;
  ASSERT_TRUE(refusing.Start(Certificate(), {{401, R"({"cod":401,"message":"Invalid API key"})"}}));
  Runner second;
  o.server = refusing.Base() + "/data/3.0";
  second.settings.SetSection(kOpenWeatherMapSection, o);
  second.Report();
  EXPECT_EQ(refusing.Next().path, "/data/3.0/stations?appid=k3y");
  EXPECT_EQ(second.Last().result, NetworkOutcome::Result::Refused);
  EXPECT_EQ(second.Last().answer, R"({"cod":401,"message":"Invalid API key"})");
  EXPECT_EQ(second.settings.Section(kOpenWeatherMapSection).stationId, QString());
  EXPECT_EQ(refusing.Unread(), QByteArray());
}

// CWOP at an APRS-IS server: the login line and the packet as they arrive.
TEST_F(NetworkReportsTest, CwopLogsInAndSendsOnePacket) {
  AprsIsServer server;
  ASSERT_TRUE(server.Start(AprsMode::Verified));
  Runner runner;
  // The first server refuses the connection: the next one is tried.
  runner.Cwop(QStringLiteral("127.0.0.1:%1, 127.0.0.1:%2").arg(ClosedPort()).arg(server.Port()));
  runner.Report();
  EXPECT_EQ(server.Next("LOGIN"), "user CW0101 pass -1 vers Kestrova 0\r\n");
  EXPECT_EQ(server.Next("PACKET"), "CW0101>APRS,TCPIP*:@070905z5205.44N/00507.28E_.../...g...t070b10123\r\n");
  EXPECT_EQ(runner.Last().result, NetworkOutcome::Result::Sent);
  EXPECT_EQ(runner.Last().answer, "# logresp CW0101 verified, server TEST");
}

TEST_F(NetworkReportsTest, CwopServersThatRefuseOrSayNothing) {
  using R = NetworkOutcome::Result;
  const struct {
    const char* name;
    AprsMode mode;
    int passcode;
    R result;
    bool packet;
  } cases[] = {
      {"unverified is what a CWOP station is", AprsMode::Unverified, -1, R::Sent, true},
      {"unverified with a passcode: refused", AprsMode::Unverified, 12345, R::Refused, false},
      {"no answer to the login", AprsMode::NoLogresp, -1, R::NoAnswer, false},
      {"silence", AprsMode::Silent, -1, R::NoAnswer, false},
      {"a reset", AprsMode::Reset, -1, R::NoAnswer, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AprsIsServer server;
    ASSERT_TRUE(server.Start(c.mode));
    Runner runner(true, 1000);
    runner.Cwop(QStringLiteral("127.0.0.1:%1").arg(server.Port()), c.passcode);
    QElapsedTimer clock;
    clock.start();
    runner.Report();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(runner.Last().result, c.result) << runner.Last().answer.toStdString();
    if (c.mode == AprsMode::Silent || c.mode == AprsMode::Reset) continue;
    server.Next("LOGIN");
    const QByteArray packet = server.Next("PACKET");
    EXPECT_EQ(packet.startsWith("CW0101>APRS"), c.packet) << packet.toStdString();
  }
}

TEST_F(NetworkReportsTest, ANetworkTurnedOffSaysSoAndSendsNothing) {
  LoopbackHttpsServer server;
  ASSERT_TRUE(server.Start(Certificate(), {{200, "{}"}}));
  Runner runner;
  runner.Account(kWowSection, server.Base() + "/x");
  std::vector<QString> off;
  QObject::connect(&runner.reports, &NetworkReports::switchedOff, [&off](const QString& key) { off.push_back(key); });
  NetworkAccount a = runner.settings.Section(kWowSection);
  a.enabled = false;
  runner.settings.SetSection(kWowSection, a);
  EXPECT_EQ(off, std::vector<QString>{"wow"});
  runner.Report();
  EXPECT_TRUE(server.Next(300).Empty());
  EXPECT_TRUE(runner.outcomes.empty());
  EXPECT_TRUE(runner.problems.empty());
}

}  // namespace
}  // namespace kestrova::publish
