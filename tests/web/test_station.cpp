// A stand-in for the station behind the web server, for the browser test and
// the benchmarks: a feed with a day of measurements and, with --history, a
// year of history; the server on loopback; with --export, the exported
// folder. It prints "port N" once it listens, then takes commands on
// standard input, one a line:
//
//   measure PRESSURE TEMPERATURE   a new measurement, taken now
//   language en|nl                 the station's language
//   shown KIND VALUE UNIT HPA      the pressure chosen (KIND station, altimeter,
//                                  sea-level), for the latest measurement
//   gap FROM TO                    the day's list without its rows from minute
//                                  FROM of the day to minute TO (the sensor gone)
//   quit
#include <QCoreApplication>
#include <QDateTime>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/web/fake_history.h"
#include "web/site_export.h"
#include "web/station_feed.h"
#include "web/web_server.h"

using namespace kestrova::web;
using kestrova::measurement::Measurement;
using kestrova::measurement::Trend;

namespace {

Trend TrendOf(double before, double now) {
  const long a = std::lround(before * 10), b = std::lround(now * 10);
  return b > a ? Trend::Up : b < a ? Trend::Down : Trend::Right;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString exportFolder;
  bool history = false;
  int interval = 60;
  auto language = kestrova::language::Language::English;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--export" && i + 1 < argc)
      exportFolder = QString::fromLocal8Bit(argv[++i]);
    else if (arg == "--history")
      history = true;
    else if (arg == "--interval" && i + 1 < argc)
      interval = std::atoi(argv[++i]);
    else if (arg == "--language" && i + 1 < argc)
      language =
          std::string(argv[++i]) == "nl" ? kestrova::language::Language::Dutch : kestrova::language::Language::English;
  }

  auto feed = std::make_shared<StationFeed>();
  feed->SetLanguage(language);
  feed->SetMeasurementInterval(interval);
  const QDateTime now = QDateTime::currentDateTime();
  auto weather = kestrova::testing::FakeHistory::Weather(now.addDays(-400), now, 600);
  if (history) feed->SetHistory(weather);
  // The day so far, every ten minutes, from the same weather.
  std::vector<Measurement> day;
  for (QDateTime t = now.date().startOfDay(); t < now.addSecs(-600); t = t.addSecs(600)) {
    Measurement m;
    m.time = t;
    m.pressure = 1013.0 + 12.0 * std::sin(t.toSecsSinceEpoch() / (5.0 * 86400) * 6.283);
    m.temperature = 10.0 + 4.0 * std::sin(t.toSecsSinceEpoch() / 86400.0 * 6.283);
    m.averagingCount = 4;
    if (!day.empty()) {
      m.pressureTrend = TrendOf(day.back().pressure, m.pressure);
      m.temperatureTrend = TrendOf(day.back().temperature, m.temperature);
    }
    day.push_back(m);
  }
  feed->StartDay(now.date(), day);
  Measurement latest{now, 1013.25, 18.5, Trend::Right, Trend::Right, 4};
  feed->AddMeasurement(latest);

  WebServer server(feed);
  const ServerStatus status = server.Start("127.0.0.1", 0);
  if (status.state != ServerState::Running) {
    std::fprintf(stderr, "web server did not start: %s\n", qPrintable(ServerStatusText(status)));
    return 1;
  }
  std::unique_ptr<SiteExport> exporter;
  if (!exportFolder.isEmpty()) {
    exporter = std::make_unique<SiteExport>(feed);
    exporter->SetFolder(exportFolder);
    exporter->ExportNow();
  }
  std::printf("port %d\n", server.Port());
  std::fflush(stdout);

  std::optional<ShownPressure> shown;  // the pressure chosen, kept for each new measurement
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "measure") {
      double pressure = 0, temperature = 0;
      words >> pressure >> temperature;
      const Measurement m{QDateTime::currentDateTime(),
                          pressure,
                          temperature,
                          TrendOf(latest.pressure, pressure),
                          TrendOf(latest.temperature, temperature),
                          4};
      feed->AddMeasurement(m, shown);
      latest = m;
      if (exporter) exporter->ExportNow();
    } else if (command == "language") {
      std::string code;
      words >> code;
      feed->SetLanguage(code == "nl" ? kestrova::language::Language::Dutch : kestrova::language::Language::English);
      if (exporter) exporter->ExportNow();
    } else if (command == "shown") {
      std::string kind, unit;
      double value = 0, hpa = 0;
      words >> kind >> value >> unit >> hpa;
      const PressureKind k = kind == "sea-level"   ? PressureKind::SeaLevel
                             : kind == "altimeter" ? PressureKind::Altimeter
                                                   : PressureKind::Station;
      shown = ShownPressure{k, value, QString::fromStdString(unit), hpa};
      feed->SetShownPressure(shown);
      if (exporter) exporter->ExportNow();
    } else if (command == "gap") {
      int from = 0, to = 0;
      words >> from >> to;
      std::vector<Measurement> kept;
      for (const Measurement& m : day)
        if (m.time.time().msecsSinceStartOfDay() < from * 60000 || m.time.time().msecsSinceStartOfDay() >= to * 60000)
          kept.push_back(m);
      feed->StartDay(now.date(), kept);
      if (exporter) exporter->ExportNow();
    } else if (command == "quit") {
      break;
    }
    std::printf("ok\n");
    std::fflush(stdout);
  }
  return 0;
}
