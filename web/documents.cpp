#include "web/documents.h"

#include "language/language.h"
#include "web/json.h"
#include "web/station_feed.h"

namespace kestrova::web {
namespace {

using json::AppendInteger;
using json::AppendNumber;
using json::AppendString;
using json::AppendTime;

void AppendValue(std::string& out, double value) { AppendNumber(out, value, kValueDecimals); }

void AppendMinMeanMax(std::string& out, const MinMeanMax& v) {
  out.append("{\"min\":");
  AppendValue(out, v.min);
  out.append(",\"mean\":");
  AppendValue(out, v.mean);
  out.append(",\"max\":");
  AppendValue(out, v.max);
  out.push_back('}');
}

void AppendRangeStats(std::string& out, const Extreme& min, const Extreme& max, double mean) {
  out.append("{\"min\":");
  AppendValue(out, min.value);
  out.append(",\"minTime\":");
  AppendTime(out, min.time);
  out.append(",\"max\":");
  AppendValue(out, max.value);
  out.append(",\"maxTime\":");
  AppendTime(out, max.time);
  out.append(",\"mean\":");
  AppendValue(out, mean);
  out.push_back('}');
}

void AppendRange(std::string& out, const QDateTime& from, const QDateTime& to) {
  out.append("{\"from\":");
  AppendTime(out, from);
  out.append(",\"to\":");
  AppendTime(out, to);
}

void AppendCodeAndText(std::string& out, const QString& code, const QString& text) {
  out.append("\"code\":");
  AppendString(out, code);
  out.append(",\"text\":");
  AppendString(out, text);
}

// A label value of the text format: backslash, quote and line feed escaped.
void AppendLabelValue(std::string& out, const QString& value) {
  for (const char c : value.toUtf8()) {
    if (c == '\\' || c == '"') {
      out.push_back('\\');
      out.push_back(c);
    } else if (c == '\n') {
      out.append("\\n");
    } else {
      out.push_back(c);
    }
  }
}

void AppendMetricHead(std::string& out, const char* name, const char* type, const char* help) {
  out.append("# HELP ").append(name).push_back(' ');
  out.append(help).push_back('\n');
  out.append("# TYPE ").append(name).push_back(' ');
  out.append(type).push_back('\n');
}

}  // namespace

const char* TrendName(measurement::Trend trend) {
  switch (trend) {
    case measurement::Trend::Up: return "up";
    case measurement::Trend::Right: return "steady";
    case measurement::Trend::Down: return "down";
  }
  return "steady";
}

const char* LanguageCode(const Snapshot& snapshot) {
  return snapshot.language == language::Language::Dutch ? "nl" : "en";
}

std::string CurrentJson(const Snapshot& s) {
  std::string out;
  out.reserve(512);
  out.append("{\"time\":");
  if (s.latest) {
    const measurement::Measurement& m = *s.latest;
    AppendTime(out, m.time);
    // The pressure chosen leads, in its unit; the station pressure beside it.
    out.append(",\"pressure\":{\"value\":");
    AppendValue(out, s.shown ? s.shown->value : m.pressure);
    out.append(",\"unit\":");
    AppendString(out, s.shown ? s.shown->unit : QStringLiteral("hPa"));
    out.append(",\"kind\":");
    AppendString(out, PressureKindName(s.shown ? s.shown->kind : PressureKind::Station));
    out.append(",\"trend\":");
    AppendString(out, TrendName(m.pressureTrend));
    out.push_back('}');
    if (s.shown) {
      out.append(",\"stationPressure\":{\"value\":");
      AppendValue(out, m.pressure);
      out.append(",\"unit\":\"hPa\"}");
    }
    out.append(",\"temperature\":{\"value\":");
    AppendValue(out, m.temperature);
    out.append(",\"unit\":\"°C\",\"trend\":");
    AppendString(out, TrendName(m.temperatureTrend));
    out.append("},\"averagingCount\":");
    AppendInteger(out, m.averagingCount);
  } else {
    out.append("null,\"pressure\":null,\"temperature\":null,\"averagingCount\":null");
  }
  out.append(",\"measurementInterval\":");
  if (s.measurementIntervalSeconds > 0)
    AppendInteger(out, s.measurementIntervalSeconds);
  else
    out.append("null");
  out.append(",\"language\":");
  AppendString(out, LanguageCode(s));
  out.append(",\"sensor\":{\"up\":");
  out.append(s.sensor.up ? "true" : "false");
  out.append(",\"state\":");
  AppendString(out, s.sensor.state);
  out.append(",\"stale\":");
  out.append(s.sensor.stale ? "true" : "false");
  out.append(",\"measurementsFailed\":");
  AppendInteger(out, static_cast<long long>(s.measurementsFailed));
  out.push_back('}');
  if (s.tendency) {
    out.append(",\"tendency\":{\"change3h\":");
    AppendValue(out, s.tendency->change3h);
    out.push_back(',');
    AppendCodeAndText(out, s.tendency->code, s.tendency->text);
    out.push_back('}');
  }
  if (s.forecast) {
    out.append(",\"forecast\":{");
    AppendCodeAndText(out, s.forecast->code, s.forecast->text);
    out.push_back('}');
  }
  if (s.alarm) {
    out.append(",\"alarm\":{\"active\":");
    out.append(s.alarm->active ? "true" : "false");
    out.push_back(',');
    AppendCodeAndText(out, s.alarm->code, s.alarm->text);
    out.push_back('}');
  }
  out.push_back('}');
  return out;
}

void AppendMeasurementJson(std::string& out, const measurement::Measurement& m) {
  out.append("{\"time\":");
  AppendTime(out, m.time);
  out.append(",\"pressure\":");
  AppendValue(out, m.pressure);
  out.append(",\"temperature\":");
  AppendValue(out, m.temperature);
  out.append(",\"pressureTrend\":");
  AppendString(out, TrendName(m.pressureTrend));
  out.append(",\"temperatureTrend\":");
  AppendString(out, TrendName(m.temperatureTrend));
  out.push_back('}');
}

std::string DayJson(const QDate& date, size_t count, std::string_view items) {
  std::string out;
  out.reserve(items.size() + 64);
  out.append("{\"date\":");
  json::AppendDate(out, date);
  out.append(",\"count\":");
  AppendInteger(out, static_cast<long long>(count));
  out.append(",\"measurements\":[");
  out.append(items);
  out.append("]}");
  return out;
}

std::string DayJson(const QDate& date, const std::vector<measurement::Measurement>& measurements) {
  std::string items;
  for (const measurement::Measurement& m : measurements) {
    if (!items.empty()) items.push_back(',');
    AppendMeasurementJson(items, m);
  }
  return DayJson(date, measurements.size(), items);
}

std::string SeriesJson(const QDateTime& from, const QDateTime& to, qint64 stepSeconds,
                       const std::vector<Bucket>& buckets) {
  std::string out;
  out.reserve(128 + buckets.size() * 200);
  AppendRange(out, from, to);
  out.append(",\"step\":");
  AppendInteger(out, stepSeconds);
  out.append(",\"count\":");
  AppendInteger(out, static_cast<long long>(buckets.size()));
  out.append(",\"buckets\":[");
  bool first = true;
  for (const Bucket& b : buckets) {
    if (!first) out.push_back(',');
    first = false;
    out.append("{\"start\":");
    AppendTime(out, b.start);
    out.append(",\"count\":");
    AppendInteger(out, b.count);
    out.append(",\"pressure\":");
    AppendMinMeanMax(out, b.pressure);
    out.append(",\"temperature\":");
    AppendMinMeanMax(out, b.temperature);
    out.push_back('}');
  }
  out.append("]}");
  return out;
}

std::string StatsJson(const QDateTime& from, const QDateTime& to, const RangeStats& s) {
  std::string out;
  AppendRange(out, from, to);
  out.append(",\"count\":");
  AppendInteger(out, s.count);
  if (s.count <= 0) {
    out.append(",\"first\":null,\"last\":null,\"pressure\":null,\"temperature\":null}");
    return out;
  }
  out.append(",\"first\":");
  AppendTime(out, s.first);
  out.append(",\"last\":");
  AppendTime(out, s.last);
  out.append(",\"pressure\":");
  AppendRangeStats(out, s.pressureMin, s.pressureMax, s.pressureMean);
  out.append(",\"temperature\":");
  AppendRangeStats(out, s.temperatureMin, s.temperatureMax, s.temperatureMean);
  out.push_back('}');
  return out;
}

std::string ErrorJson(std::string_view code, std::string_view message) {
  std::string out = "{\"error\":";
  AppendString(out, code);
  out.append(",\"message\":");
  AppendString(out, message);
  out.push_back('}');
  return out;
}

std::string MeasurementEventText(std::string_view currentJson) {
  // The document holds no line break (strings escape them), so one data line
  // carries it.
  std::string out = "event: measurement\ndata: ";
  out.append(currentJson);
  out.append("\n\n");
  return out;
}

std::string MetricsText(const Snapshot& s) {
  std::string out;
  out.reserve(2048);
  AppendMetricHead(out, "kestrova_pressure_hpa", "gauge",
                   "Latest air pressure in hectopascal, per kind: at the station, and the one the station shows.");
  if (s.latest) {
    out.append("kestrova_pressure_hpa{kind=\"station\"} ");
    AppendValue(out, s.latest->pressure);
    out.push_back('\n');
    if (s.shown && s.shown->kind != PressureKind::Station) {
      out.append("kestrova_pressure_hpa{kind=\"").append(PressureKindName(s.shown->kind)).append("\"} ");
      AppendValue(out, s.shown->hpa);
      out.push_back('\n');
    }
  }
  AppendMetricHead(out, "kestrova_temperature_celsius", "gauge",
                   "Latest temperature at the sensor in degrees Celsius.");
  if (s.latest) {
    out.append("kestrova_temperature_celsius ");
    AppendValue(out, s.latest->temperature);
    out.push_back('\n');
  }
  AppendMetricHead(out, "kestrova_last_measurement_timestamp_seconds", "gauge",
                   "When the latest measurement was taken, in seconds since 1970-01-01 UTC.");
  if (s.latest && s.latest->time.isValid()) {
    out.append("kestrova_last_measurement_timestamp_seconds ");
    AppendInteger(out, s.latest->time.toSecsSinceEpoch());
    out.push_back('\n');
  }
  AppendMetricHead(out, "kestrova_measurements_total", "counter", "Measurements taken since the station started.");
  out.append("kestrova_measurements_total ");
  AppendInteger(out, static_cast<long long>(s.measurementsTaken));
  out.push_back('\n');
  AppendMetricHead(out, "kestrova_measurements_failed_total", "counter",
                   "Due measurements not taken since the station started (no reading, or no sensor to ask).");
  out.append("kestrova_measurements_failed_total ");
  AppendInteger(out, static_cast<long long>(s.measurementsFailed));
  out.push_back('\n');
  AppendMetricHead(out, "kestrova_sensor_up", "gauge",
                   "1 while the sensor answers and the latest measurement is current, else 0.");
  out.append("kestrova_sensor_up ");
  out.append(s.sensor.up ? "1" : "0");
  out.push_back('\n');
  AppendMetricHead(out, "kestrova_uploads_total", "counter", "Uploads done since the station started, per service.");
  for (const auto& [service, count] : s.uploads) {
    out.append("kestrova_uploads_total{service=\"");
    AppendLabelValue(out, service);
    out.append("\"} ");
    AppendInteger(out, static_cast<long long>(count.done));
    out.push_back('\n');
  }
  AppendMetricHead(out, "kestrova_uploads_failed_total", "counter",
                   "Uploads that failed since the station started, per service.");
  for (const auto& [service, count] : s.uploads) {
    out.append("kestrova_uploads_failed_total{service=\"");
    AppendLabelValue(out, service);
    out.append("\"} ");
    AppendInteger(out, static_cast<long long>(count.failed));
    out.push_back('\n');
  }
  AppendMetricHead(out, "kestrova_archive_rows", "gauge", "Measurements kept in the archive.");
  if (s.archiveRows) {
    out.append("kestrova_archive_rows ");
    AppendInteger(out, *s.archiveRows);
    out.push_back('\n');
  }
  return out;
}

std::string PageTextsJson() {
  static constexpr QStringView kPrefix = u"WebWindow_Page";
  std::string out = "{";
  bool firstLanguage = true;
  for (const auto& [code, lang] :
       {std::pair{"en", language::Language::English}, std::pair{"nl", language::Language::Dutch}}) {
    if (!firstLanguage) out.push_back(',');
    firstLanguage = false;
    AppendString(out, code);
    out.append(":{");
    bool first = true;
    for (std::size_t i = 0; i < language::kTextCount; ++i) {
      const language::TextInfo info = language::Describe(language::TextIdAt(i));
      if (!info.key.startsWith(kPrefix)) continue;
      if (!first) out.push_back(',');
      first = false;
      AppendString(out, info.key.mid(kPrefix.size()));
      out.push_back(':');
      AppendString(out, language::Text(info.id, lang));
    }
    out.push_back('}');
  }
  out.push_back('}');
  return out;
}

}  // namespace kestrova::web
