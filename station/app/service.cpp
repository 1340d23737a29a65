#include "station/app/service.h"

#include <cstdio>

namespace kestrova::station {

StationService::StationService(CoreSeams seams) : station_(settings_, std::move(seams)) {
  QObject::connect(&station_, &Station::notice, &station_, [](const QString& text, const QString& caption) {
    std::fprintf(stderr, "kestrova: %s: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
  });
}

void StationService::Start() { station_.Start(); }

bool StationService::Close(QString* failedPath) {
  // Measuring stops first: a reading under way is not kept, so the day's
  // files hold every journalled row. Today's journal stays.
  station_.Close();
  station_.SaveDay();
  return station_.SaveSettings(failedPath);
}

}  // namespace kestrova::station
