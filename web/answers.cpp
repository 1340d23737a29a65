#include "web/answers.h"

#include "web/documents.h"
#include "web/station_feed.h"

namespace kestrova::web {
namespace {

Answer Error(int status, const QueryError& error) { return {status, ErrorJson(error.code, error.message)}; }

// What a history that did not answer gives. The reason of a failure stays in
// the station: it may name the archive's file or server.
template <typename T>
std::optional<Answer> Unanswered(const HistoryAnswer<T>& answer) {
  switch (answer.status) {
    case HistoryStatus::Ok: return std::nullopt;
    case HistoryStatus::NotAvailable:
      return Answer{503, ErrorJson("history-not-available", "this station keeps no history")};
    case HistoryStatus::Failed:
      return Answer{500, ErrorJson("history-failed", "the station's history could not answer")};
  }
  return Answer{500, ErrorJson("history-failed", "the station's history could not answer")};
}

}  // namespace

Answer CurrentAnswer(const StationState& state) { return {200, state.currentJson}; }

Answer DayAnswer(const StationState& state, const QueryArgs& args) {
  const DayList& today = *state.day;
  const QDate fallback = today.Date().isValid() ? today.Date() : QDate::currentDate();
  const Parsed<QDate> date = ParseDate(args("date"), fallback);
  if (!date.value) return Error(400, date.error);
  if (*date.value == today.Date()) return {200, DayJson(today.Date(), today.Measurements().size(), today.Items())};
  const HistoryAnswer<std::vector<measurement::Measurement>> day = state.history->Day(*date.value);
  if (std::optional<Answer> failed = Unanswered(day)) return *failed;
  return {200, DayJson(*date.value, day.value)};
}

Answer SeriesAnswer(const StationState& state, const SeriesRequest& request) {
  const HistoryAnswer<std::vector<Bucket>> series =
      state.history->Series(request.from, request.to, request.stepSeconds);
  if (std::optional<Answer> failed = Unanswered(series)) return *failed;
  return {200, SeriesJson(request.from, request.to, request.stepSeconds, series.value)};
}

Answer SeriesAnswer(const StationState& state, const QueryArgs& args) {
  const Parsed<SeriesRequest> request = ParseSeries(args("from"), args("to"), args("step"));
  if (!request.value) return Error(400, request.error);
  return SeriesAnswer(state, *request.value);
}

Answer StatsAnswer(const StationState& state, const QueryArgs& args) {
  const Parsed<TimeRange> range = ParseRange(args("from"), args("to"));
  if (!range.value) return Error(400, range.error);
  const HistoryAnswer<RangeStats> stats = state.history->Stats(range.value->from, range.value->to);
  if (std::optional<Answer> failed = Unanswered(stats)) return *failed;
  return {200, StatsJson(range.value->from, range.value->to, stats.value)};
}

const std::vector<HistoryView>& HistoryViews() {
  static const std::vector<HistoryView> views{
      {"data/week.json", 7, 3600},
      {"data/month.json", 31, 6 * 3600},
      {"data/year.json", 366, 86400},
  };
  return views;
}

SeriesRequest HistoryViewRequest(const HistoryView& view, const QDateTime& now) {
  const QDate last = now.date();
  return {last.addDays(1 - view.days).startOfDay(), last.addDays(1).startOfDay(), view.stepSeconds};
}

const std::vector<std::string>& DataDocumentNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n{"data/current.json", "data/day.json"};
    for (const HistoryView& view : HistoryViews()) n.emplace_back(view.name);
    return n;
  }();
  return names;
}

QDateTime HistoryEnd(const StationState& state, const QDateTime& clock) {
  return state.snapshot.latest ? state.snapshot.latest->time : clock;
}

std::optional<Answer> DataDocument(std::string_view name, const StationState& state, const QDateTime& now) {
  if (name == "data/current.json") return CurrentAnswer(state);
  if (name == "data/day.json") return DayAnswer(state, [](const char*) { return std::nullopt; });
  for (const HistoryView& view : HistoryViews())
    if (name == view.name) return SeriesAnswer(state, HistoryViewRequest(view, now));
  return std::nullopt;
}

}  // namespace kestrova::web
