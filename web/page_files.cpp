#include "web/page_files.h"

#include <QCryptographicHash>
#include <QFile>

#include "web/documents.h"

namespace kestrova::web {
namespace {

PageFile Make(std::string name, const char* contentType, QByteArray bytes) {
  const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(32);
  return {std::move(name), contentType, std::move(bytes), '"' + hash.toStdString() + '"'};
}

PageFile FromResource(const char* name, const char* contentType) {
  QFile file(QStringLiteral(":/web/") + QLatin1String(name));
  // The resources are part of the program; a missing one is a build fault.
  if (!file.open(QIODevice::ReadOnly)) qFatal("web page file %s is missing from the program", name);
  return Make(name, contentType, file.readAll());
}

}  // namespace

const std::vector<PageFile>& PageFiles() {
  static const std::vector<PageFile> files = [] {
    std::vector<PageFile> f;
    f.push_back(FromResource("index.html", "text/html; charset=utf-8"));
    f.push_back(FromResource("page.js", "text/javascript; charset=utf-8"));
    f.push_back(FromResource("page.css", "text/css; charset=utf-8"));
    f.push_back(FromResource("dygraph.min.js", "text/javascript; charset=utf-8"));
    f.push_back(FromResource("dygraph.min.css", "text/css; charset=utf-8"));
    f.push_back(FromResource("icon.svg", "image/svg+xml"));
    f.push_back(Make("data/texts.json", "application/json", QByteArray::fromStdString(PageTextsJson())));
    return f;
  }();
  return files;
}

const PageFile* FindPageFile(std::string_view name) {
  for (const PageFile& file : PageFiles())
    if (file.name == name) return &file;
  return nullptr;
}

}  // namespace kestrova::web
