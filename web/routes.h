// What the server answers on each known path; the event stream is the
// server's own. Only the names below answer: a path is compared, never
// looked up on disk.
//
//   /  /index.html  /page.js  /page.css  /dygraph.min.js  /dygraph.min.css
//   /icon.svg  /data/texts.json                     the page's files
//   /data/current.json  /data/day.json  /data/week.json  /data/month.json
//   /data/year.json                                 the page's documents
//   /api/current  /api/day  /api/series  /api/stats the JSON of docs/web-api.md
//   /metrics                                        the Prometheus text
#pragma once

#include <QDateTime>
#include <string>
#include <string_view>

#include "web/answers.h"

namespace kestrova::web {

struct StationState;

struct Reply {
  int status = 200;
  const char* contentType = "application/json";
  std::string body;
  // A page file's bytes: they live as long as the program, so the server
  // sends them without a copy. Used instead of `body` when not empty.
  std::string_view fixedBody;
  std::string etag;   // page files only
  bool page = false;  // the HTML page: gets the content security policy
};

inline constexpr std::string_view kEventsPath = "/events";

// The reply for a GET (or HEAD) of `path`. `ifNoneMatch` is the request's
// If-None-Match header (a page file that did not change gives 304). `clock`
// ends the history views before the first measurement.
Reply Route(std::string_view path, const QueryArgs& args, std::string_view ifNoneMatch, const StationState& state,
            const QDateTime& clock);

// The 404 of an unknown path.
Reply NotFound();

}  // namespace kestrova::web
