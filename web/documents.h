// The documents the web server answers with and the export writes: the JSON
// of docs/web-api.md, the server-sent event of a measurement and the
// Prometheus text of /metrics. Plain functions of plain data.
#pragma once

#include <QDate>
#include <QDateTime>
#include <string>
#include <string_view>
#include <vector>

#include "measurement/measurement.h"
#include "web/history.h"

namespace kestrova::web {

struct Snapshot;

// Decimals of the numbers in every document.
inline constexpr int kValueDecimals = 2;

// "up", "steady", "down".
const char* TrendName(measurement::Trend trend);
// "en", "nl".
const char* LanguageCode(const Snapshot& snapshot);

// /api/current.
std::string CurrentJson(const Snapshot& snapshot);
// One measurement as an object of the day's list.
void AppendMeasurementJson(std::string& out, const measurement::Measurement& m);
// /api/day: `items` are the measurements as AppendMeasurementJson wrote them,
// separated by commas.
std::string DayJson(const QDate& date, size_t count, std::string_view items);
std::string DayJson(const QDate& date, const std::vector<measurement::Measurement>& measurements);
// /api/series.
std::string SeriesJson(const QDateTime& from, const QDateTime& to, qint64 stepSeconds,
                       const std::vector<Bucket>& buckets);
// /api/stats.
std::string StatsJson(const QDateTime& from, const QDateTime& to, const RangeStats& stats);
// The body of every answer that is not a document: {"error": code, "message": message}.
std::string ErrorJson(std::string_view code, std::string_view message);

// The event that carries a measurement to /events: the current document on
// one data line.
std::string MeasurementEventText(std::string_view currentJson);

// /metrics, in the Prometheus text format (version 0.0.4).
std::string MetricsText(const Snapshot& snapshot);

// The page's texts in both languages: {"en": {key: text}, "nl": {...}}, the
// keys being the text table's names without "WebWindow_Page".
std::string PageTextsJson();

}  // namespace kestrova::web
