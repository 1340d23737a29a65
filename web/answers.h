// The JSON answers of the server and the export, from one state of the
// station: the document with status 200, or an error document with the status
// that says what went wrong (400 a parameter, 503 no history behind the
// station, 500 the history failed).
#pragma once

#include <QDateTime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/queries.h"

namespace kestrova::web {

struct StationState;

struct Answer {
  int status = 200;
  std::string body;
};

// The parameters a request carries, by name; nullopt when missing.
using QueryArgs = std::function<std::optional<std::string_view>(const char* name)>;

Answer CurrentAnswer(const StationState& state);
// ?date=YYYY-MM-DD, today's list when missing: the station's own list for
// its day, the history for any other.
Answer DayAnswer(const StationState& state, const QueryArgs& args);
// ?from=&to=&step=
Answer SeriesAnswer(const StationState& state, const QueryArgs& args);
// ?from=&to=
Answer StatsAnswer(const StationState& state, const QueryArgs& args);
Answer SeriesAnswer(const StationState& state, const SeriesRequest& request);

// The page's views of the history: a series that ends with the day of `now`.
struct HistoryView {
  const char* name;  // the document's name, such as "data/week.json"
  int days;
  qint64 stepSeconds;
};
const std::vector<HistoryView>& HistoryViews();
// From local midnight `days - 1` days before `now`'s date to the next midnight.
SeriesRequest HistoryViewRequest(const HistoryView& view, const QDateTime& now);

// The page's live documents, as served and exported under data/:
// current.json, day.json (the station's day) and the history views.
const std::vector<std::string>& DataDocumentNames();
// The answer for one of those names; nullopt for any other name. `now` ends
// the history views.
std::optional<Answer> DataDocument(std::string_view name, const StationState& state, const QDateTime& now);
// When the history views end: the latest measurement, or `clock` before the first.
QDateTime HistoryEnd(const StationState& state, const QDateTime& clock);

}  // namespace kestrova::web
