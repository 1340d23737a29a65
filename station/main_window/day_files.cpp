#include "station/main_window/day_files.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

#include "station/charts/chart_picture.h"
#include "station/journal/day_journal.h"
#include "station/instruments/instrument_picture.h"
#include "measurement/measurement_text.h"
#include "station/list/list_files.h"
#include "station/list/list_model.h"
#include "station/charts/station_chart.h"
#include "settings/settings_model.h"

namespace kestrova::station {

bool SaveListAs(const MeasurementListModel& list, const QString& pathWithoutExtension, int saveFormat) {
  const QString path = pathWithoutExtension + ListExtension(saveFormat);
  if (QDir::isRelativePath(path)) return false;
  // The rows as they stand now; a tick during the save does not change them.
  return SaveListToFile(list.Rows(), path, saveFormat);
}

bool WriteDayFiles(charts::StationChart& pressureChart, charts::StationChart& temperatureChart,
                   const MeasurementListModel& list, const QString& folder, const QDate& day, int saveFormat) {
  const QString name = measurement::MakeDayText(day);
  bool written = true;
  for (auto [chart, prefix] : {std::pair{&pressureChart, "P_"}, std::pair{&temperatureChart, "T_"}}) {
    const QString path = folder + prefix + name + ".png";
    if (QDir::isRelativePath(path) || !charts::SaveChartPng(*chart, path)) {
      journal::StderrLog()("cannot write " + path);
      written = false;
    }
  }
  const bool listChosen = !ListExtension(saveFormat).isEmpty();
  if (listChosen && !SaveListAs(list, folder + name, saveFormat)) {
    journal::StderrLog()("cannot write " + folder + name + ListExtension(saveFormat));
    written = false;
  }
  return written;
}

QString LocalUploadPath(const QString& folder, const QString& remoteName) {
  const QString name = QFileInfo(remoteName).fileName();
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return {};
  return folder + name;
}

UploadPictureSet DrawUploadPictures(charts::StationChart& pressureChart, charts::StationChart& temperatureChart,
                                  QWidget& barometer, QWidget& thermometer, const settings::StationSettings& settings,
                                  const QString& folder) {
  const auto draw = [&](const QString& remoteName, auto&& render) {
    UploadPicture p{LocalUploadPath(folder, remoteName), {}};
    if (!p.path.isEmpty()) p.image = render();
    return p;
  };
  return {draw(settings.ftpPressureGraphName, [&] { return pressureChart.renderImage(); }),
          draw(settings.ftpTemperatureGraphName, [&] { return temperatureChart.renderImage(); }),
          draw(settings.ftpBarometerName, [&] { return instruments::RenderInstrumentImage(barometer); }),
          draw(settings.ftpThermometerName, [&] { return instruments::RenderInstrumentImage(thermometer); })};
}

void WriteUploadPictures(const UploadPictureSet& pictures) {
  for (const UploadPicture& p : pictures) {
    if (!p.path.isEmpty()) (void)instruments::WritePngAtomically(p.image, p.path);
  }
}

}  // namespace kestrova::station
