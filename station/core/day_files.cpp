#include "station/core/day_files.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

#include "measurement/measurement_text.h"
#include "settings/settings_model.h"
#include "station/core/graph_model.h"
#include "station/journal/day_journal.h"
#include "station/list/list_files.h"
#include "station/pictures/instrument_layout.h"
#include "station/pictures/instrument_picture.h"

namespace kestrova::station {

QImage GraphPicture(const GraphModel& graph, pictures::GraphPainter& painter) {
  painter.SetTitle(graph.Title());
  painter.SetFooter(graph.Footer());
  return painter.Render(pictures::kGraphSize, graph.Series(), graph.Look(), graph.FullRanges());
}

QImage GraphPicture(const GraphModel& graph) {
  pictures::GraphPainter painter(graph.LeftMarginPercent());
  return GraphPicture(graph, painter);
}

bool SaveListAs(const MeasurementListModel& list, const QString& pathWithoutExtension, int saveFormat) {
  const QString path = pathWithoutExtension + ListExtension(saveFormat);
  if (QDir::isRelativePath(path)) return false;
  // The rows as they stand now; a tick during the save does not change them.
  return SaveListToFile(list.Rows(), path, saveFormat);
}

bool WriteDayFiles(const GraphModel& pressure, const GraphModel& temperature, const MeasurementListModel& list,
                   const QString& folder, const QDate& day, int saveFormat, GraphPicturePainters& painters) {
  const QString name = measurement::MakeDayText(day);
  bool written = true;
  const struct {
    const GraphModel* graph;
    pictures::GraphPainter* painter;
    const char* prefix;
  } graphs[] = {{&pressure, &painters.pressure, "P_"}, {&temperature, &painters.temperature, "T_"}};
  for (const auto& g : graphs) {
    const QString path = folder + g.prefix + name + ".png";
    QString why;
    if (QDir::isRelativePath(path) || !pictures::WritePngAtomically(GraphPicture(*g.graph, *g.painter), path, &why)) {
      journal::StderrLog()("cannot write " + path + (why.isEmpty() ? QString() : ": " + why));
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

QSize BarometerPictureSize(const settings::StationSettings& settings) {
  return pictures::PlaceBarometer(settings.pressureImageSize, 0, settings.language).geometry.size();
}

QSize ThermometerPictureSize(const settings::StationSettings& settings) {
  const auto style =
      settings.verticalThermometer ? pictures::ThermometerStyle::Vertical : pictures::ThermometerStyle::Round;
  return pictures::PlaceThermometer(settings.temperatureImageSize, 0, style, settings.language).geometry.size();
}

UploadPictureSet DrawUploadPictures(const GraphModel& pressure, const GraphModel& temperature,
                                    const InstrumentFaces& instruments, const settings::StationSettings& settings,
                                    const QString& folder, GraphPicturePainters& painters) {
  const auto draw = [&](const QString& remoteName, auto&& render) {
    UploadPicture p{LocalUploadPath(folder, remoteName), {}};
    if (!p.path.isEmpty()) p.image = render();
    return p;
  };
  return {draw(settings.ftpPressureGraphName, [&] { return GraphPicture(pressure, painters.pressure); }),
          draw(settings.ftpTemperatureGraphName, [&] { return GraphPicture(temperature, painters.temperature); }),
          draw(settings.ftpBarometerName,
               [&] { return pictures::GaugeImage(BarometerPictureSize(settings), instruments.barometer); }),
          draw(settings.ftpThermometerName, [&] {
            const QSize size = ThermometerPictureSize(settings);
            return settings.verticalThermometer ? pictures::ThermometerImage(size, instruments.verticalThermometer)
                                                : pictures::GaugeImage(size, instruments.roundThermometer);
          })};
}

void WriteUploadPictures(const UploadPictureSet& pictures) {
  for (const UploadPicture& p : pictures) {
    if (!p.path.isEmpty()) (void)pictures::WritePngAtomically(p.image, p.path);
  }
}

}  // namespace kestrova::station
