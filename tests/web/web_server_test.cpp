// The web server on a real socket: the JSON against the station's data and
// its history, the page's files, the event stream, hostile requests, slow
// clients and the bounds, and a port that is taken.
#include "web/web_server.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "language/language.h"
#include "tests/web/fake_history.h"
#include "tests/web/http_client.h"
#include "web/station_feed.h"

using namespace kestrova::web;
using kestrova::measurement::Measurement;
using kestrova::measurement::Trend;
using kestrova::testing::FakeHistory;
using kestrova::testing::Get;
using kestrova::testing::HttpResponse;
using kestrova::testing::RawConnection;

namespace {

QDateTime Local(int y, int mo, int d, int h, int mi, int s = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

// Measurements every 10 minutes from 30 March 2024 (the clocks go forward
// on the 31st) for three days; pressure 1000 + 0.1 per measurement,
// temperature 10 to 15 and round again every hour.
const QDateTime kHistoryStart = Local(2024, 3, 30, 0, 0);

std::shared_ptr<FakeHistory> LinearHistory() {
  const qint64 start = kHistoryStart.toSecsSinceEpoch();
  return std::make_shared<FakeHistory>(
      kHistoryStart, Local(2024, 4, 2, 0, 0), 600, [start](qint64 t) { return 1000.0 + 0.1 * ((t - start) / 600); },
      [start](qint64 t) { return 10.0 + ((t - start) / 600) % 6; });
}

const QJsonObject Json(const HttpResponse& r) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
}

bool HasEvent(const std::string& stream, const std::string& part) {
  return stream.find("event: measurement\ndata: ") != std::string::npos && stream.find(part) != std::string::npos;
}

class WebServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    limits_.connectionTimeoutSeconds = 1;
    limits_.maxEventClients = 3;
    limits_.heartbeat = std::chrono::milliseconds(200);
    feed_ = std::make_shared<StationFeed>();
    feed_->StartDay(QDate(2024, 4, 1),
                    {Measurement{Local(2024, 4, 1, 0, 0), 1009.5, 8.25, Trend::Right, Trend::Right, 4}});
    feed_->AddMeasurement(Measurement{Local(2024, 4, 1, 0, 10), 1010.04, 8.0, Trend::Up, Trend::Down, 4});
    server_ = std::make_unique<WebServer>(feed_, limits_, [] { return Local(2024, 4, 1, 0, 15); });
    const ServerStatus status = server_->Start("127.0.0.1", 0);
    ASSERT_EQ(status.state, ServerState::Running) << status.detail.toStdString();
    port_ = server_->Port();
  }

  HttpResponse Fetch(const std::string& target) { return Get(port_, target); }

  ServerLimits limits_;
  std::shared_ptr<StationFeed> feed_;
  std::unique_ptr<WebServer> server_;
  int port_ = 0;
};

TEST_F(WebServerTest, CurrentAndTodayComeFromTheStation) {
  const HttpResponse current = Fetch("/api/current");
  ASSERT_EQ(current.status, 200);
  EXPECT_EQ(current.Header("content-type"), "application/json");
  EXPECT_EQ(current.Header("cache-control"), "no-store");
  EXPECT_EQ(current.body, feed_->State()->currentJson);
  EXPECT_EQ(Json(current)["pressure"]["value"].toDouble(), 1010.04);

  const QJsonObject today = Json(Fetch("/api/day"));
  EXPECT_EQ(today["date"].toString(), "2024-04-01");
  EXPECT_EQ(today["count"].toInt(), 2);
  const QJsonArray list = today["measurements"].toArray();
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0]["time"].toString(), "2024-04-01T00:00:00+02:00");
  EXPECT_EQ(list[1]["pressure"].toDouble(), 1010.04);
  EXPECT_EQ(list[1]["pressureTrend"].toString(), "up");
  EXPECT_EQ(Fetch("/data/day.json").body, Fetch("/api/day?date=2024-04-01").body);
  EXPECT_EQ(Fetch("/data/current.json").body, current.body);
}

TEST_F(WebServerTest, WithoutHistoryTheHistoryAnswersSayNotAvailable) {
  for (const char* target :
       {"/api/series?from=2024-03-30&to=2024-03-31&step=1h", "/api/stats?from=2024-03-30&to=2024-03-31",
        "/api/day?date=2024-03-30", "/data/week.json", "/data/year.json"}) {
    SCOPED_TRACE(target);
    const HttpResponse r = Fetch(target);
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(Json(r)["error"].toString(), "history-not-available");
  }
}

TEST_F(WebServerTest, SeriesStatsAndDaysAgainstTheHistory) {
  feed_->SetHistory(LinearHistory());
  struct Bucket {
    const char* start;
    int count;
    double pressureMin, pressureMean, pressureMax;
  };
  const struct {
    const char* name;
    std::string target;
    std::vector<Bucket> buckets;
    double temperatureMean;  // of the first bucket
  } cases[] = {
      {"hours of a day",
       "/api/series?from=2024-03-30T00:00&to=2024-03-30T03:00&step=3600",
       {{"2024-03-30T00:00:00+01:00", 6, 1000.0, 1000.25, 1000.5},
        {"2024-03-30T01:00:00+01:00", 6, 1000.6, 1000.85, 1001.1},
        {"2024-03-30T02:00:00+01:00", 6, 1001.2, 1001.45, 1001.7}},
       12.5},
      {"a step that does not divide the hour",
       "/api/series?from=2024-03-30T00:00&to=2024-03-30T03:00&step=90m",
       {{"2024-03-30T00:00:00+01:00", 9, 1000.0, 1000.4, 1000.8},
        {"2024-03-30T01:30:00+01:00", 9, 1000.9, 1001.3, 1001.7}},
       12.0},
      {"a short last bucket",
       "/api/series?from=2024-03-30T00:00&to=2024-03-30T01:30&step=1h",
       {{"2024-03-30T00:00:00+01:00", 6, 1000.0, 1000.25, 1000.5},
        {"2024-03-30T01:00:00+01:00", 3, 1000.6, 1000.7, 1000.8}},
       12.5},
      {"the night the clocks go forward",
       "/api/series?from=2024-03-31T01:00&to=2024-03-31T04:00&step=1h",
       {{"2024-03-31T01:00:00+01:00", 6, 1015.0, 1015.25, 1015.5},
        {"2024-03-31T03:00:00+02:00", 6, 1015.6, 1015.85, 1016.1}},
       12.5},
      {"UTC in, local out",
       "/api/series?from=2024-03-30T23:00:00Z&to=2024-03-31T00:00:00Z&step=1h",
       {{"2024-03-31T00:00:00+01:00", 6, 1014.4, 1014.65, 1014.9}},
       12.5},
      {"an offset with an escaped +",
       "/api/series?from=2024-03-30T02:00:00%2B02:00&to=2024-03-30T03:00:00%2B02:00&step=1h",
       {{"2024-03-30T01:00:00+01:00", 6, 1000.6, 1000.85, 1001.1}},
       12.5},
      {"an offset with a bare +",
       "/api/series?from=2024-03-30T02:00:00+02:00&to=2024-03-30T03:00:00+02:00&step=1h",
       {{"2024-03-30T01:00:00+01:00", 6, 1000.6, 1000.85, 1001.1}},
       12.5},
      {"before the history begins", "/api/series?from=2024-01-01&to=2024-01-02&step=1h", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HttpResponse r = Fetch(c.target);
    ASSERT_EQ(r.status, 200) << r.body;
    const QJsonObject series = Json(r);
    const QJsonArray buckets = series["buckets"].toArray();
    EXPECT_EQ(series["count"].toInt(), static_cast<int>(c.buckets.size()));
    ASSERT_EQ(buckets.size(), static_cast<qsizetype>(c.buckets.size()));
    for (size_t i = 0; i < c.buckets.size(); ++i) {
      const QJsonObject b = buckets[static_cast<qsizetype>(i)].toObject();
      EXPECT_EQ(b["start"].toString(), c.buckets[i].start);
      EXPECT_EQ(b["count"].toInt(), c.buckets[i].count);
      EXPECT_NEAR(b["pressure"]["min"].toDouble(), c.buckets[i].pressureMin, 0.005);
      EXPECT_NEAR(b["pressure"]["mean"].toDouble(), c.buckets[i].pressureMean, 0.005);
      EXPECT_NEAR(b["pressure"]["max"].toDouble(), c.buckets[i].pressureMax, 0.005);
    }
    if (!c.buckets.empty()) {
      EXPECT_NEAR(buckets[0]["temperature"]["mean"].toDouble(), c.temperatureMean, 0.005);
      EXPECT_EQ(buckets[0]["temperature"]["min"].toDouble(), 10.0);
    }
  }

  const QJsonObject stats = Json(Fetch("/api/stats?from=2024-03-30&to=2024-03-31"));
  EXPECT_EQ(stats["from"].toString(), "2024-03-30T00:00:00+01:00");
  EXPECT_EQ(stats["count"].toInt(), 144);
  EXPECT_EQ(stats["last"].toString(), "2024-03-30T23:50:00+01:00");
  EXPECT_EQ(stats["pressure"]["min"].toDouble(), 1000.0);
  EXPECT_EQ(stats["pressure"]["minTime"].toString(), "2024-03-30T00:00:00+01:00");
  EXPECT_EQ(stats["pressure"]["max"].toDouble(), 1014.3);
  EXPECT_EQ(stats["pressure"]["mean"].toDouble(), 1007.15);
  EXPECT_EQ(stats["temperature"]["max"].toDouble(), 15.0);
  EXPECT_EQ(stats["temperature"]["maxTime"].toString(), "2024-03-30T00:50:00+01:00");
  const QJsonObject none = Json(Fetch("/api/stats?from=2020-01-01&to=2020-01-02"));
  EXPECT_EQ(none["count"].toInt(), 0);
  EXPECT_TRUE(none["pressure"].isNull());

  const QJsonObject past = Json(Fetch("/api/day?date=2024-03-31"));
  EXPECT_EQ(past["count"].toInt(), 138);  // 23 hours
  EXPECT_EQ(past["measurements"][0]["time"].toString(), "2024-03-31T00:00:00+01:00");
  // Today stays the station's own list, whatever the history holds.
  EXPECT_EQ(Json(Fetch("/api/day?date=2024-04-01"))["count"].toInt(), 2);

  // The page's views end with the station's day.
  const QJsonObject week = Json(Fetch("/data/week.json"));
  EXPECT_EQ(week["from"].toString(), "2024-03-26T00:00:00+01:00");
  EXPECT_EQ(week["to"].toString(), "2024-04-02T00:00:00+02:00");
  EXPECT_EQ(week["step"].toInt(), 3600);
  EXPECT_EQ(week["count"].toInt(), 71);  // 30 March 00:00 to 1 April 24:00, 71 hours on the clock
}

TEST_F(WebServerTest, ThePageAndItsFilesComeFromTheProgram) {
  const HttpResponse page = Fetch("/");
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.Header("content-type"), "text/html; charset=utf-8");
  EXPECT_NE(page.Header("content-security-policy").find("default-src 'self'"), std::string::npos);
  EXPECT_NE(page.body.find("dygraph.min.js"), std::string::npos);
  EXPECT_EQ(Fetch("/index.html").body, page.body);

  QFile library("/usr/share/javascript/dygraphs/dygraph.min.js");
  ASSERT_TRUE(library.open(QIODevice::ReadOnly));
  const HttpResponse script = Fetch("/dygraph.min.js");
  EXPECT_EQ(script.Header("content-type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(QByteArray::fromStdString(script.body), library.readAll());

  const std::string etag = Fetch("/page.js").Header("etag");
  ASSERT_FALSE(etag.empty());
  EXPECT_EQ(Get(port_, "/page.js", "GET", "If-None-Match: " + etag + "\r\n").status, 304);
  EXPECT_EQ(Fetch("/data/texts.json").status, 200);
  EXPECT_EQ(Fetch("/metrics").Header("content-type"), "text/plain; version=0.0.4; charset=utf-8");

  const HttpResponse head = Get(port_, "/api/current", "HEAD");
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.body.empty());
}

TEST_F(WebServerTest, HostileRequestsGetAClearStatusAndChangeNothing) {
  const std::string before = feed_->State()->currentJson;
  const std::string longTarget = "/" + std::string(20000, 'a');
  const std::string longHeader = "X-Filler: " + std::string(20000, 'b') + "\r\n";
  const struct {
    const char* name;
    std::string request;
    int status;
    const char* error;  // the JSON error code, when the answer is ours
  } cases[] = {
      {"path traversal", "GET /../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", 404, "not-found"},
      {"traversal below a known folder", "GET /data/../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", 404, "not-found"},
      {"encoded traversal", "GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", 404, "not-found"},
      {"encoded slashes", "GET /..%2f..%2fetc%2fpasswd HTTP/1.1\r\nHost: x\r\n\r\n", 404, "not-found"},
      {"an escaped known name", "GET /index%2ehtml HTTP/1.1\r\nHost: x\r\n\r\n", 404, "not-found"},
      {"a NUL after a known name", "GET /index.html%00.txt HTTP/1.1\r\nHost: x\r\n\r\n", 404, "not-found"},
      {"absolute file path", "GET /etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", 404, "not-found"},
      {"a date that is a path", "GET /api/day?date=../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", 400, "bad-date"},
      {"a bad date", "GET /api/day?date=2024-02-30 HTTP/1.1\r\nHost: x\r\n\r\n", 400, "bad-date"},
      {"a bad range", "GET /api/stats?from=2024-05-02&to=2024-05-01 HTTP/1.1\r\nHost: x\r\n\r\n", 400, "bad-range"},
      {"a bad time", "GET /api/series?from=now&to=later&step=1h HTTP/1.1\r\nHost: x\r\n\r\n", 400, "bad-time"},
      {"a huge step count", "GET /api/series?from=2000-01-01&to=2024-01-01&step=1 HTTP/1.1\r\nHost: x\r\n\r\n", 400,
       "too-many-buckets"},
      {"a step beyond any number",
       "GET /api/series?from=2000-01-01&to=2024-01-01&step=1e99 HTTP/1.1\r\nHost: x\r\n\r\n", 400, "bad-step"},
      {"POST", "POST /api/current HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}", 405, "method-not-allowed"},
      {"PUT", "PUT /index.html HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\n\r\nx", 405, "method-not-allowed"},
      {"DELETE", "DELETE /metrics HTTP/1.1\r\nHost: x\r\n\r\n", 405, "method-not-allowed"},
      {"OPTIONS", "OPTIONS * HTTP/1.1\r\nHost: x\r\n\r\n", 405, "method-not-allowed"},
      {"TRACE", "TRACE / HTTP/1.1\r\nHost: x\r\n\r\n", 405, "method-not-allowed"},
      {"GET with a body", "GET /api/current HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", 413,
       "body-not-allowed"},
      {"GET with a chunked body", "GET /api/current HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       413, "body-not-allowed"},
      {"overlong URL", "GET " + longTarget + " HTTP/1.1\r\nHost: x\r\n\r\n", 414, nullptr},
      {"overlong header", "GET / HTTP/1.1\r\nHost: x\r\n" + longHeader + "\r\n", 431, nullptr},
      {"HTTP/1.1 without a host", "GET /api/current HTTP/1.1\r\n\r\n", 400, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HttpResponse r = kestrova::testing::Exchange(port_, c.request);
    EXPECT_EQ(r.status, c.status) << r.body;
    if (c.error) EXPECT_EQ(Json(r)["error"].toString(), c.error);
    if (c.status == 405) EXPECT_EQ(r.Header("allow"), "GET, HEAD");
    EXPECT_EQ(r.body.find("root:"), std::string::npos);
  }
  // Nothing of the station changed, and the server still serves.
  EXPECT_EQ(feed_->State()->currentJson, before);
  EXPECT_EQ(Fetch("/api/current").status, 200);
}

TEST_F(WebServerTest, SlowAndSilentClientsAreDroppedWhileOthersAreServed) {
  RawConnection slow(port_);
  ASSERT_TRUE(slow.Send("GET /api/current HTTP/1.1\r\nHost: x\r\n"));  // never finishes its headers
  RawConnection silent(port_);
  ASSERT_TRUE(silent.Connected());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Fetch("/api/current").status, 200);
  const auto start = std::chrono::steady_clock::now();
  slow.ReadToEnd(8000);
  silent.ReadToEnd(8000);
  EXPECT_TRUE(slow.Closed());
  EXPECT_TRUE(silent.Closed());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
  EXPECT_EQ(slow.Received().find("200 OK"), std::string::npos);
  // The station went on measuring all the while.
  feed_->AddMeasurement(Measurement{Local(2024, 4, 1, 0, 20), 1012.5, 7.5, Trend::Up, Trend::Down, 4});
  EXPECT_EQ(Json(Fetch("/api/current"))["pressure"]["value"].toDouble(), 1012.5);
}

TEST_F(WebServerTest, AnEventClientThatStopsReadingIsDroppedAndTheOthersGoOn) {
  RawConnection stuck(port_);
  ASSERT_TRUE(stuck.Send("GET /events HTTP/1.1\r\nHost: x\r\n\r\n"));
  // A reader that keeps up, on a thread of its own.
  std::atomic<bool> sawLast = false;
  std::thread reader([&] {
    RawConnection c(port_);
    c.Send("GET /events HTTP/1.1\r\nHost: x\r\n\r\n");
    const std::string stream = c.Read(30000, [](const std::string& s) { return HasEvent(s, "1099.99"); });
    sawLast = HasEvent(stream, "1099.99");
  });
  while (server_->EventClientCount() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Large events (a long tendency text rides along), far more than the
  // stuck client's socket takes. The station's calls go on regardless.
  feed_->SetTendency(Tendency{-1.0, "falling", QString(16000, 'x')});
  QDateTime t = Local(2024, 4, 1, 0, 20);
  for (int i = 0; i < 400; ++i) {
    t = t.addSecs(60);
    feed_->AddMeasurement(Measurement{t, 1000.0 + i * 0.01, 7.5, Trend::Up, Trend::Down, 4});
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  feed_->AddMeasurement(Measurement{t.addSecs(60), 1099.99, 7.5, Trend::Up, Trend::Down, 4});
  reader.join();
  EXPECT_TRUE(sawLast);
  for (int i = 0; i < 100 && server_->EventClientCount() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The reader left after its last event; the stuck one was dropped.
  EXPECT_EQ(server_->EventClientCount(), 0);
  stuck.ReadToEnd(100);
}

TEST_F(WebServerTest, EventsCarryEachNewMeasurement) {
  RawConnection client(port_);
  ASSERT_TRUE(client.Send("GET /events HTTP/1.1\r\nHost: x\r\n\r\n"));
  // The stream opens with the latest measurement.
  const std::string opening = client.Read(3000, [](const std::string& s) { return HasEvent(s, "1010.04"); });
  EXPECT_NE(opening.find("text/event-stream"), std::string::npos);
  ASSERT_TRUE(HasEvent(opening, "1010.04")) << opening;

  feed_->AddMeasurement(Measurement{Local(2024, 4, 1, 0, 20), 1011.37, 7.5, Trend::Up, Trend::Down, 4});
  const std::string next = client.Read(3000, [](const std::string& s) { return HasEvent(s, "1011.37"); });
  EXPECT_TRUE(HasEvent(next, "1011.37")) << next;
  // A quiet station keeps the stream alive.
  const std::string quiet =
      client.Read(2000, [](const std::string& s) { return s.find(": keep-alive") != std::string::npos; });
  EXPECT_NE(quiet.find(": keep-alive"), std::string::npos);
  // A new language reaches the page at once.
  feed_->SetLanguage(kestrova::language::Language::Dutch);
  const std::string status =
      client.Read(3000, [](const std::string& s) { return s.find("\"language\":\"nl\"") != std::string::npos; });
  EXPECT_NE(status.find("event: status\ndata: "), std::string::npos);
  // So do the sensor going and an alarm, with no measurement after them.
  const auto after = [&](const std::function<void()>& change, const std::string& text, int timeoutMs) {
    const size_t before = client.Received().size();
    change();
    const std::string all =
        client.Read(timeoutMs, [&](const std::string& s) { return s.find(text, before) != std::string::npos; });
    return all.substr(before);
  };
  feed_->SetSensor(SensorStatus{true, "measuring", false});
  const std::string measuring = after([] {}, "\"state\":\"measuring\"", 3000);
  const std::string gone = after(
      [&] {
        feed_->SetSensor(SensorStatus{false, "not-found", true});
      },
      "\"state\":\"not-found\"", 3000);
  EXPECT_NE(gone.find("event: status\ndata: "), std::string::npos) << gone;
  const std::string alarm = after(
      [&] {
        feed_->SetAlarm(Alarm{true, "data_stopped", "Measurements stopped"});
      },
      "Measurements stopped", 3000);
  EXPECT_NE(alarm.find("event: status\ndata: "), std::string::npos) << alarm;
  // Nothing else a measurement does not bring is pushed.
  const std::string rows = after([&] { feed_->SetArchiveRows(12); }, "event:", 1000);
  EXPECT_EQ(rows.find("event:"), std::string::npos) << rows;
}

TEST_F(WebServerTest, EventClientsAreBounded) {
  std::vector<std::unique_ptr<RawConnection>> clients;
  for (unsigned i = 0; i < limits_.maxEventClients; ++i) {
    clients.push_back(std::make_unique<RawConnection>(port_));
    ASSERT_TRUE(clients.back()->Send("GET /events HTTP/1.1\r\nHost: x\r\n\r\n"));
    clients.back()->Read(3000, [](const std::string& s) { return s.find("retry:") != std::string::npos; });
  }
  EXPECT_EQ(server_->EventClientCount(), 3);
  const HttpResponse refused = Fetch("/events");
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(Json(refused)["error"].toString(), "too-many-event-clients");
  EXPECT_EQ(refused.Header("retry-after"), "30");
  EXPECT_EQ(Fetch("/api/current").status, 200);

  // A client that leaves frees its place (found at the next heartbeat).
  clients.pop_back();
  RawConnection again(port_);
  std::string seen;
  for (int attempt = 0; attempt < 20 && seen.find("200 OK") == std::string::npos; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    RawConnection c(port_);
    c.Send("GET /events HTTP/1.1\r\nHost: x\r\n\r\n");
    seen = c.Read(1000, [](const std::string& s) { return s.find("\r\n\r\n") != std::string::npos; });
  }
  EXPECT_NE(seen.find("200 OK"), std::string::npos);
}

TEST(WebServerStart, APortThatIsTakenLeavesTheServerOffWithAClearStatus) {
  auto feed = std::make_shared<StationFeed>();
  WebServer first(feed);
  ASSERT_EQ(first.Start("127.0.0.1", 0).state, ServerState::Running);
  const int taken = first.Port();

  WebServer second(feed);
  const ServerStatus status = second.Start("127.0.0.1", taken);
  EXPECT_EQ(status.state, ServerState::PortInUse);
  EXPECT_EQ(second.Port(), 0);
  const QString where = "127.0.0.1:" + QString::number(taken);
  kestrova::language::SetCurrentLanguage("English");
  EXPECT_EQ(ServerStatusText(status), where + " is already in use by another program; the web server is off");
  kestrova::language::SetCurrentLanguage("Nederlands");
  EXPECT_EQ(ServerStatusText(status), where + " is al in gebruik door een ander programma; de webserver staat uit");
  kestrova::language::SetCurrentLanguage("English");
  EXPECT_EQ(Get(taken, "/api/current").status, 200);  // the first one goes on

  EXPECT_EQ(second.Start("192.0.2.1", 8080).state, ServerState::AddressUnavailable);
  EXPECT_EQ(second.Start("localhost", 8080).state, ServerState::AddressInvalid);
  first.Stop();
  EXPECT_EQ(first.Status().state, ServerState::Off);
  const ServerStatus moved = second.Start("127.0.0.1", taken);
  EXPECT_EQ(moved.state, ServerState::Running);
  EXPECT_EQ(ServerStatusText(moved), "Serving the page on http://" + where + "/");
  EXPECT_EQ(Get(taken, "/api/current").status, 200);
}

TEST(WebServerStart, StopsWithStreamsOpen) {
  auto feed = std::make_shared<StationFeed>();
  WebServer server(feed);
  ASSERT_EQ(server.Start("::1", 0).state, ServerState::Running);
  // A loopback IPv4 client reaches an IPv6 server only on "::"; this one is
  // reached through its own address.
  RawConnection unused(server.Port());
  EXPECT_FALSE(unused.Connected());
  server.Stop();
  ASSERT_EQ(server.Start("127.0.0.1", 0).state, ServerState::Running);
  std::vector<std::unique_ptr<RawConnection>> streams;
  for (int i = 0; i < 3; ++i) {
    streams.push_back(std::make_unique<RawConnection>(server.Port()));
    streams.back()->Send("GET /events HTTP/1.1\r\nHost: x\r\n\r\n");
    streams.back()->Read(3000, [](const std::string& s) { return s.find("retry:") != std::string::npos; });
  }
  server.Stop();
  for (auto& s : streams) {
    s->ReadToEnd(3000);
    EXPECT_TRUE(s->Closed());
  }
}

}  // namespace
