#include "web/routes.h"

#include "web/documents.h"
#include "web/page_files.h"
#include "web/station_feed.h"

namespace kestrova::web {
namespace {

Reply FromAnswer(Answer answer) {
  Reply reply;
  reply.status = answer.status;
  reply.body = std::move(answer.body);
  return reply;
}

Reply FromPageFile(const PageFile& file, std::string_view ifNoneMatch) {
  Reply reply;
  reply.contentType = file.contentType;
  reply.etag = file.etag;
  reply.page = file.name == "index.html";
  if (!ifNoneMatch.empty() && ifNoneMatch == file.etag) {
    reply.status = 304;
    return reply;
  }
  reply.fixedBody = std::string_view(file.bytes.constData(), static_cast<size_t>(file.bytes.size()));
  return reply;
}

}  // namespace

Reply NotFound() {
  Reply reply;
  reply.status = 404;
  reply.body = ErrorJson("not-found", "nothing is served at this path");
  return reply;
}

Reply Route(std::string_view path, const QueryArgs& args, std::string_view ifNoneMatch, const StationState& state,
            const QDateTime& clock) {
  if (path.empty() || path.front() != '/') return NotFound();
  if (path == "/") path = "/index.html";
  const std::string_view name = path.substr(1);

  if (name == "api/current") return FromAnswer(CurrentAnswer(state));
  if (name == "api/day") return FromAnswer(DayAnswer(state, args));
  if (name == "api/series") return FromAnswer(SeriesAnswer(state, args));
  if (name == "api/stats") return FromAnswer(StatsAnswer(state, args));
  if (name == "metrics") {
    Reply reply;
    reply.contentType = "text/plain; version=0.0.4; charset=utf-8";
    reply.body = MetricsText(state.snapshot);
    return reply;
  }
  if (const PageFile* file = FindPageFile(name)) return FromPageFile(*file, ifNoneMatch);
  if (std::optional<Answer> document = DataDocument(name, state, HistoryEnd(state, clock)))
    return FromAnswer(std::move(*document));
  return NotFound();
}

}  // namespace kestrova::web
