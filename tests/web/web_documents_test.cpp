// The pieces of the web server that need no socket: times and numbers in
// JSON, the query parameters, the documents of one state, the metrics text,
// the page's texts and the [Web] settings.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include "settings/ini_file.h"
#include "web/documents.h"
#include "web/json.h"
#include "web/queries.h"
#include "web/station_feed.h"
#include "web/web_settings.h"

using namespace kestrova::web;
using kestrova::measurement::Measurement;
using kestrova::measurement::Trend;

namespace {

const QJsonObject Parse(const std::string& text) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
  return doc.object();
}

QDateTime Local(int y, int mo, int d, int h, int mi, int s = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

}  // namespace

// The tests run in Europe/Amsterdam (see main.cpp): +01:00 in winter,
// +02:00 in summer. Every time is written in that local time.
TEST(JsonTime, IsoInTheStationsLocalTimeWithItsOffset) {
  const struct {
    const char* name;
    QDateTime time;
    const char* expected;
  } cases[] = {
      {"local winter", Local(2024, 1, 15, 8, 30), "2024-01-15T08:30:00+01:00"},
      {"local summer", Local(2024, 7, 1, 12, 0, 5), "2024-07-01T12:00:05+02:00"},
      {"last winter second before the clocks go forward", Local(2024, 3, 31, 1, 59, 59), "2024-03-31T01:59:59+01:00"},
      {"first summer second", Local(2024, 3, 31, 3, 0), "2024-03-31T03:00:00+02:00"},
      {"UTC", QDateTime(QDate(2024, 7, 1), QTime(10, 0), QTimeZone::utc()), "2024-07-01T12:00:00+02:00"},
      {"another offset", QDateTime(QDate(2024, 7, 1), QTime(7, 15), QTimeZone(-(3 * 3600 + 1800))),
       "2024-07-01T12:45:00+02:00"},
      {"before 1970", QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59), QTimeZone::utc()), "1970-01-01T00:59:59+01:00"},
      {"milliseconds are dropped", Local(2024, 1, 15, 8, 30).addMSecs(999), "2024-01-15T08:30:00+01:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(json::IsoTime(c.time), c.expected);
    // What comes out reads back as the same moment.
    const std::optional<QDateTime> back = ParseTime(c.expected);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toSecsSinceEpoch(), c.time.toSecsSinceEpoch());
  }
  std::string out;
  json::AppendTime(out, QDateTime());
  EXPECT_EQ(out, "null");
}

// The local times are written without Qt's own conversion: every quarter of
// an hour around both changes of the clocks, the moment written is the one
// Qt has, also in the hour that comes twice and the one that is skipped.
TEST(JsonTime, LocalTimesAgreeWithQtAcrossTheChangesOfTheClocks) {
  for (const QDate day : {QDate(2024, 3, 31), QDate(2024, 10, 27)}) {
    for (int quarter = -8; quarter < 4 * 30; ++quarter) {
      const QDateTime local = QDateTime(day, QTime(0, 0)).addSecs(quarter * 900);
      for (const QDateTime& time : {local, QDateTime(local.date(), local.time())}) {
        const std::string written = json::IsoTime(time);
        const std::optional<QDateTime> back = ParseTime(written);
        ASSERT_TRUE(back) << written;
        EXPECT_EQ(back->toSecsSinceEpoch(), time.toSecsSinceEpoch()) << written;
        EXPECT_EQ(written.substr(19), time.offsetFromUtc() == 7200 ? "+02:00" : "+01:00") << written;
      }
    }
  }
}

TEST(JsonText, NumbersAndStrings) {
  const struct {
    double value;
    int decimals;
    const char* expected;
  } numbers[] = {
      {1013.256, 2, "1013.26"}, {-3.5, 2, "-3.50"},        {-0.001, 2, "0.00"},
      {0.0, 1, "0.0"},          {std::nan(""), 2, "null"}, {HUGE_VAL, 2, "null"},
  };
  for (const auto& n : numbers) {
    std::string out;
    json::AppendNumber(out, n.value, n.decimals);
    EXPECT_EQ(out, n.expected) << n.value;
  }
  std::string out;
  json::AppendString(out, QStringLiteral("a\"b\\c\nd\x01 °C"));
  EXPECT_EQ(out, "\"a\\\"b\\\\c\\u000ad\\u0001 °C\"");
}

TEST(Queries, TimesRangesAndSteps) {
  using V = std::optional<std::string_view>;
  const struct {
    const char* name;
    V from, to, step;
    const char* error;  // nullptr: accepted
    qint64 span;        // seconds, when accepted
    qint64 stepSeconds;
  } cases[] = {
      {"a day by the hour", "2024-05-01", "2024-05-02", "3600", nullptr, 86400, 3600},
      {"step with a unit", "2024-05-01T00:00", "2024-05-01T06:00", "90m", nullptr, 6 * 3600, 5400},
      {"explicit offsets", "2024-05-01T00:00:00+02:00", "2024-05-01T00:00:00Z", "1h", nullptr, 7200, 3600},
      {"unescaped + read as a blank", "2024-05-01T00:00:00 02:00", "2024-05-01T01:00:00 02:00", "1m", nullptr, 3600,
       60},
      {"offset without colon", "2024-05-01T00:00:00+0200", "2024-05-01T01:00:00+0200", "1d", nullptr, 3600, 86400},
      {"a short day (clocks forward)", "2024-03-31", "2024-04-01", "1h", nullptr, 23 * 3600, 3600},
      {"exactly the most buckets", "2024-01-01", "2024-01-07T22:40", "1m", nullptr, 10000 * 60, 60},
      {"missing to", "2024-05-01", std::nullopt, "1h", "bad-range", 0, 0},
      {"to before from", "2024-05-02", "2024-05-01", "1h", "bad-range", 0, 0},
      {"empty range", "2024-05-01", "2024-05-01", "1h", "bad-range", 0, 0},
      {"not a date", "yesterday", "2024-05-01", "1h", "bad-time", 0, 0},
      {"February 30", "2024-02-30", "2024-03-02", "1h", "bad-time", 0, 0},
      {"hour 24", "2024-05-01T24:00", "2024-05-02", "1h", "bad-time", 0, 0},
      {"trailing rubbish", "2024-05-01T00:00:00+02:00x", "2024-05-02", "1h", "bad-time", 0, 0},
      {"offset beyond 18 h", "2024-05-01T00:00+19:00", "2024-05-02", "1h", "bad-time", 0, 0},
      {"step missing", "2024-05-01", "2024-05-02", std::nullopt, "bad-step", 0, 0},
      {"step zero", "2024-05-01", "2024-05-02", "0", "bad-step", 0, 0},
      {"step negative", "2024-05-01", "2024-05-02", "-60", "bad-step", 0, 0},
      {"step with rubbish", "2024-05-01", "2024-05-02", "1hour", "bad-step", 0, 0},
      {"step that overflows", "2024-05-01", "2024-05-02", "99999999999999999999", "bad-step", 0, 0},
      {"step of a million days", "2024-05-01", "2024-05-02", "1000000d", "bad-step", 0, 0},
      {"one bucket too many", "2024-01-01", "2024-01-07T22:40:01", "1m", "too-many-buckets", 0, 0},
      {"a year by the second", "2023-05-01", "2024-05-01", "1", "too-many-buckets", 0, 0},
      {"ten thousand years", "0001-01-01", "9999-12-31", "1d", "too-many-buckets", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Parsed<SeriesRequest> parsed = ParseSeries(c.from, c.to, c.step);
    if (c.error) {
      EXPECT_FALSE(parsed.value);
      EXPECT_EQ(parsed.error.code, c.error);
      EXPECT_FALSE(parsed.error.message.empty());
      continue;
    }
    ASSERT_TRUE(parsed.value) << parsed.error.message;
    EXPECT_EQ(parsed.value->from.secsTo(parsed.value->to), c.span);
    EXPECT_EQ(parsed.value->stepSeconds, c.stepSeconds);
  }
}

TEST(Queries, DayParameter) {
  const QDate today(2024, 5, 1);
  EXPECT_EQ(ParseDate(std::nullopt, today).value, today);
  EXPECT_EQ(ParseDate("2024-02-29", today).value, QDate(2024, 2, 29));
  for (const char* bad : {"2023-02-29", "2024-5-1", "2024-05-01T00:00", "", "../../etc/passwd", "20240501"}) {
    const Parsed<QDate> parsed = ParseDate(std::string_view(bad), today);
    EXPECT_FALSE(parsed.value) << bad;
    EXPECT_EQ(parsed.error.code, "bad-date") << bad;
  }
}

TEST(Documents, CurrentCarriesWhatTheStationHas) {
  Snapshot s;
  QJsonObject empty = Parse(CurrentJson(s));
  EXPECT_TRUE(empty["time"].isNull());
  EXPECT_TRUE(empty["pressure"].isNull());
  EXPECT_EQ(empty["language"].toString(), "en");
  EXPECT_FALSE(empty.contains("tendency"));
  EXPECT_FALSE(empty.contains("forecast"));
  EXPECT_FALSE(empty.contains("alarm"));

  s.latest = Measurement{Local(2024, 7, 1, 12, 0, 5), 1013.256, 21.5, Trend::Up, Trend::Down, 4};
  s.language = kestrova::language::Language::Dutch;
  s.measurementIntervalSeconds = 60;
  s.tendency = Tendency{-1.25, "falling", "Dalend"};
  s.forecast = Forecast{"unsettled", "Wisselvallig"};
  s.alarm = Alarm{true, "storm", "Storm \"op komst\""};
  const QJsonObject full = Parse(CurrentJson(s));
  EXPECT_EQ(full["time"].toString(), "2024-07-01T12:00:05+02:00");
  EXPECT_EQ(full["pressure"]["value"].toDouble(), 1013.26);
  EXPECT_EQ(full["pressure"]["kind"].toString(), "station");
  EXPECT_EQ(full["pressure"]["trend"].toString(), "up");
  EXPECT_EQ(full["temperature"]["value"].toDouble(), 21.5);
  EXPECT_EQ(full["temperature"]["unit"].toString(), "°C");
  EXPECT_EQ(full["temperature"]["trend"].toString(), "down");
  EXPECT_EQ(full["averagingCount"].toInt(), 4);
  EXPECT_EQ(full["measurementInterval"].toInt(), 60);
  EXPECT_EQ(full["language"].toString(), "nl");
  EXPECT_EQ(full["tendency"]["change3h"].toDouble(), -1.25);
  EXPECT_EQ(full["tendency"]["code"].toString(), "falling");
  EXPECT_EQ(full["forecast"]["text"].toString(), "Wisselvallig");
  EXPECT_TRUE(full["alarm"]["active"].toBool());
  EXPECT_EQ(full["alarm"]["text"].toString(), "Storm \"op komst\"");
  // One line, so that one event data line carries it.
  EXPECT_EQ(CurrentJson(s).find('\n'), std::string::npos);
  // No pressure chosen: the station pressure in hPa, and no second one.
  EXPECT_EQ(full["pressure"]["unit"].toString(), "hPa");
  EXPECT_FALSE(full.contains("stationPressure"));
  EXPECT_FALSE(full["sensor"]["up"].toBool());

  // The pressure the user chose leads, named, in its unit; the station
  // pressure beside it. And whether the sensor delivers.
  s.shown = ShownPressure{PressureKind::SeaLevel, 30.1234, "inHg", 1020.13};
  s.sensor = SensorStatus{false, "not-found", true};
  s.measurementsFailed = 7;
  const QJsonObject chosen = Parse(CurrentJson(s));
  EXPECT_EQ(chosen["pressure"]["value"].toDouble(), 30.12);
  EXPECT_EQ(chosen["pressure"]["unit"].toString(), "inHg");
  EXPECT_EQ(chosen["pressure"]["kind"].toString(), "sea-level");
  EXPECT_EQ(chosen["stationPressure"]["value"].toDouble(), 1013.26);
  EXPECT_EQ(chosen["stationPressure"]["unit"].toString(), "hPa");
  EXPECT_FALSE(chosen["sensor"]["up"].toBool());
  EXPECT_EQ(chosen["sensor"]["state"].toString(), "not-found");
  EXPECT_TRUE(chosen["sensor"]["stale"].toBool());
  EXPECT_EQ(chosen["sensor"]["measurementsFailed"].toInt(), 7);
}

TEST(Documents, MetricsInTheTextFormat) {
  Snapshot s;
  s.latest = Measurement{QDateTime::fromSecsSinceEpoch(1719828005), 1013.25, -3.5, Trend::Up, Trend::Down, 4};
  s.shown = ShownPressure{PressureKind::SeaLevel, 30.1234, "inHg", 1020.126};
  s.sensor.up = true;
  s.measurementsTaken = 120;
  s.measurementsFailed = 2;
  s.uploads["ftp"] = {10, 1};
  s.uploads["odd \"name\"\\"] = {0, 3};
  s.archiveRows = 52000;
  EXPECT_EQ(MetricsText(s),
            "# HELP kestrova_pressure_hpa Latest air pressure in hectopascal, per kind: at the station, and the one "
            "the station shows.\n"
            "# TYPE kestrova_pressure_hpa gauge\n"
            "kestrova_pressure_hpa{kind=\"station\"} 1013.25\n"
            "kestrova_pressure_hpa{kind=\"sea-level\"} 1020.13\n"
            "# HELP kestrova_temperature_celsius Latest temperature at the sensor in degrees Celsius.\n"
            "# TYPE kestrova_temperature_celsius gauge\n"
            "kestrova_temperature_celsius -3.50\n"
            "# HELP kestrova_last_measurement_timestamp_seconds When the latest measurement was taken, in seconds "
            "since 1970-01-01 UTC.\n"
            "# TYPE kestrova_last_measurement_timestamp_seconds gauge\n"
            "kestrova_last_measurement_timestamp_seconds 1719828005\n"
            "# HELP kestrova_measurements_total Measurements taken since the station started.\n"
            "# TYPE kestrova_measurements_total counter\n"
            "kestrova_measurements_total 120\n"
            "# HELP kestrova_measurements_failed_total Due measurements not taken since the station started (no "
            "reading, or no sensor to ask).\n"
            "# TYPE kestrova_measurements_failed_total counter\n"
            "kestrova_measurements_failed_total 2\n"
            "# HELP kestrova_sensor_up 1 while the sensor answers and the latest measurement is current, else 0.\n"
            "# TYPE kestrova_sensor_up gauge\n"
            "kestrova_sensor_up 1\n"
            "# HELP kestrova_uploads_total Uploads done since the station started, per service.\n"
            "# TYPE kestrova_uploads_total counter\n"
            "kestrova_uploads_total{service=\"ftp\"} 10\n"
            "kestrova_uploads_total{service=\"odd \\\"name\\\"\\\\\"} 0\n"
            "# HELP kestrova_uploads_failed_total Uploads that failed since the station started, per service.\n"
            "# TYPE kestrova_uploads_failed_total counter\n"
            "kestrova_uploads_failed_total{service=\"ftp\"} 1\n"
            "kestrova_uploads_failed_total{service=\"odd \\\"name\\\"\\\\\"} 3\n"
            "# HELP kestrova_archive_rows Measurements kept in the archive.\n"
            "# TYPE kestrova_archive_rows gauge\n"
            "kestrova_archive_rows 52000\n");
  // Before the first measurement and without an archive the gauges have no
  // sample; the counters start at zero.
  const std::string fresh = MetricsText(Snapshot{});
  EXPECT_EQ(fresh.find("kestrova_pressure_hpa{"), std::string::npos);
  EXPECT_EQ(fresh.find("\nkestrova_archive_rows "), std::string::npos);
  EXPECT_NE(fresh.find("kestrova_measurements_total 0\n"), std::string::npos);
  EXPECT_NE(fresh.find("kestrova_sensor_up 0\n"), std::string::npos);
}

TEST(Documents, PageTextsInBothLanguages) {
  const QJsonObject texts = Parse(PageTextsJson());
  const QJsonObject en = texts["en"].toObject();
  const QJsonObject nl = texts["nl"].toObject();
  EXPECT_EQ(en["Pressure"].toString(), "Air pressure");
  EXPECT_EQ(nl["Pressure"].toString(), "Luchtdruk");
  EXPECT_EQ(nl["MeasuredAt"].toString(), "Gemeten om %1");
  EXPECT_EQ(en.keys(), nl.keys());
  EXPECT_FALSE(en.contains("AddressMessage"));  // only the page's texts
}

TEST(Feed, DayListFollowsTheMeasurementsAndStartsAgainOnANewDate) {
  StationFeed feed;
  std::vector<StationFeed::Change> heard;
  const int id =
      feed.Listen([&](const std::shared_ptr<const StationState>&, StationFeed::Change c) { heard.push_back(c); });
  feed.StartDay(QDate(2024, 5, 1), {Measurement{Local(2024, 5, 1, 0, 5), 1010, 12}});
  feed.AddMeasurement(Measurement{Local(2024, 5, 1, 23, 59), 1011, 11});
  const std::shared_ptr<const StationState> evening = feed.State();
  EXPECT_EQ(evening->day->Measurements().size(), 2u);
  EXPECT_EQ(evening->snapshot.measurementsTaken, 1u);
  EXPECT_EQ(Parse(DayJson(evening->day->Date(), evening->day->Measurements().size(), evening->day->Items())),
            Parse(DayJson(evening->day->Date(), evening->day->Measurements())));

  feed.AddMeasurement(Measurement{Local(2024, 5, 2, 0, 0), 1012, 10});
  EXPECT_EQ(feed.State()->day->Date(), QDate(2024, 5, 2));
  EXPECT_EQ(feed.State()->day->Measurements().size(), 1u);
  // A state once taken stays as it was.
  EXPECT_EQ(evening->day->Measurements().size(), 2u);
  EXPECT_EQ(heard, (std::vector{StationFeed::Change::Other, StationFeed::Change::Measurement,
                                StationFeed::Change::Measurement}));
  feed.Unlisten(id);
  feed.CountFailedMeasurement();
  EXPECT_EQ(heard.size(), 3u);
}

// ---- Settings -------------------------------------------------------------------

TEST(WebSettingsFile, ReadsWhatItCanUseAndFallsBackOtherwise) {
  const struct {
    const char* name;
    const char* section;
    WebSettings expected;
  } cases[] = {
      {"no section: off on 127.0.0.1:8080", "", WebSettings{}},
      {"all set", "Enabled=1\r\nAddress=0.0.0.0\r\nPort=8081\r\nExportFolder=/srv/www/wx\r\n",
       WebSettings{true, "0.0.0.0", 8081, "/srv/www/wx"}},
      {"IPv6", "Address=::1\r\n", WebSettings{false, "::1", 8080, ""}},
      {"host name", "Address=localhost\r\n", WebSettings{}},
      {"short IPv4 form", "Address=127.1\r\n", WebSettings{}},
      {"scope id", "Address=fe80::1%eth0\r\n", WebSettings{}},
      {"port 0", "Port=0\r\n", WebSettings{}},
      {"port too big", "Port=65536\r\n", WebSettings{}},
      {"port not a number", "Port=80a\r\n", WebSettings{}},
      {"relative folder", "ExportFolder=www\r\n", WebSettings{}},
      {"folder with a control character", "ExportFolder=/srv/\x01www\r\n", WebSettings{}},
      {"the site with the FTP upload", "ExportFolder=/srv/wx\r\nFtpUpload=1\r\n",
       WebSettings{false, "127.0.0.1", 8080, "/srv/wx", true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kestrova::settings::IniFile ini;
    ini.SetContent(QByteArray("[General]\r\nAveraging=3\r\n[Web]\r\n") + c.section);
    EXPECT_EQ(ReadWebSettings(ini), c.expected);
  }
}

TEST(WebSettingsFile, WritesItsSectionAtTheEnd) {
  kestrova::settings::IniFile ini;
  ini.SetContent("[General]\r\nAveraging=3\r\n");
  const WebSettings s{true, "::", 8443, "/var/www/station"};
  ASSERT_TRUE(WriteWebSettings(ini, s));
  EXPECT_EQ(ini.Content(),
            "[General]\r\nAveraging=3\r\n[Web]\r\nEnabled=1\r\nAddress=::\r\nPort=8443\r\n"
            "ExportFolder=/var/www/station\r\n");
  EXPECT_EQ(ReadWebSettings(ini), s);
  // FtpUpload joins once it is set, and stays when it is switched off.
  WebSettings upload = s;
  upload.ftpUpload = true;
  ASSERT_TRUE(WriteWebSettings(ini, upload));
  EXPECT_TRUE(ini.Content().endsWith("ExportFolder=/var/www/station\r\nFtpUpload=1\r\n")) << ini.Content().data();
  ASSERT_TRUE(WriteWebSettings(ini, s));
  EXPECT_TRUE(ini.Content().endsWith("ExportFolder=/var/www/station\r\nFtpUpload=0\r\n")) << ini.Content().data();
  EXPECT_EQ(ReadWebSettings(ini), s);
  EXPECT_EQ(ValidateWebSettings(WebSettings{true, "10.0.0.300", 80, ""}), WebProblem::AddressInvalid);
  EXPECT_EQ(ValidateWebSettings(WebSettings{true, "10.0.0.3", 0, ""}), WebProblem::PortOutOfRange);
  EXPECT_EQ(ValidateWebSettings(WebSettings{true, "10.0.0.3", 80, "out"}), WebProblem::FolderInvalid);
}
