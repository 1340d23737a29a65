// The files of the station's page that never change while the program runs:
// the page, its script and style, the chart library (taken from the system at
// build time) and the page's texts. Built into the program; nothing is read
// from disk when they are served.
#pragma once

#include <QByteArray>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::web {

struct PageFile {
  std::string name;  // as served below "/" and written in the export folder
  const char* contentType;
  QByteArray bytes;
  std::string etag;  // quoted, from the content
};

// index.html, page.js, page.css, dygraph.min.js, dygraph.min.css, icon.svg
// and data/texts.json.
const std::vector<PageFile>& PageFiles();
// The file of that name, or null.
const PageFile* FindPageFile(std::string_view name);

}  // namespace kestrova::web
