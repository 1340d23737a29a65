#include "station/core/day_files.h"

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <utility>

#include "measurement/measurement_text.h"
#include "platform/files/atomic_file_writer.h"
#include "platform/log/log.h"
#include "settings/settings_model.h"
#include "station/core/day_file_rows.h"
#include "station/core/graph_model.h"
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

bool SaveListAs(const MeasurementListModel& list, const QString& pathWithoutExtension, int saveFormat, QString* error) {
  const QString path = pathWithoutExtension + ListExtension(saveFormat);
  if (QDir::isRelativePath(path)) {
    if (error) *error = QStringLiteral("not a full path");
    return false;
  }
  // The rows as they stand now; a tick during the save does not change them.
  return SaveListToFile(list.Rows(), path, saveFormat, error);
}

bool WriteDayFiles(const GraphModel& pressure, const GraphModel& temperature, const MeasurementListModel& list,
                   const QString& folder, const QDate& day, int saveFormat, GraphPicturePainters& painters) {
  const auto log = [](const QString& line, platform::LogPriority priority = platform::LogPriority::Warning) {
    platform::Log(priority, line);
  };
  const QString name = measurement::MakeDayText(day);
  const QString dayText = day.toString(Qt::ISODate);
  // The list's bytes first: a list on the disk that holds a row they lack is
  // never replaced, and then neither are the pictures drawn from the same
  // rows. (A list cleared by the user was written at once; see
  // Station::ClearList.)
  const bool listChosen = !ListExtension(saveFormat).isEmpty();
  const QString listPath = folder + name + ListExtension(saveFormat);
  QByteArray listBytes;
  int listRows = 0;
  if (listChosen) {
    const ListRows rows = list.Rows();
    listRows = list.HoldsOnlyEmptyRow() ? 0 : static_cast<int>(rows.size());
    listBytes = ListFileBytes(rows, saveFormat);
    const QString problem = ListReplacementProblem(listPath, saveFormat, day, listBytes);
    if (!problem.isEmpty()) {
      log("the day files of " + dayText + " are not written: " + listPath + " " + problem + "; it is left as it is");
      return false;
    }
  }
  bool written = true;
  QStringList done;
  const auto write = [&](const QString& path, const std::function<bool(QString*)>& save) {
    QString why;
    if (QDir::isRelativePath(path)) {
      why = QStringLiteral("no data folder");
    } else if (save(&why)) {
      return true;
    }
    log("cannot write " + path + (why.isEmpty() ? QString() : ": " + why));
    written = false;
    return false;
  };
  const struct {
    const GraphModel* graph;
    pictures::GraphPainter* painter;
    const char* prefix;
  } graphs[] = {{&pressure, &painters.pressure, "P_"}, {&temperature, &painters.temperature, "T_"}};
  for (const auto& g : graphs) {
    const QString path = folder + g.prefix + name + ".png";
    if (write(path, [&](QString* why) {
          return pictures::WritePngAtomically(GraphPicture(*g.graph, *g.painter), path, why);
        }))
      done << path;
  }
  if (listChosen &&
      write(listPath, [&](QString* why) { return platform::WriteFileAtomically(listPath, listBytes, why); }))
    done << QString("%1 (%2 rows)").arg(listPath).arg(listRows);
  if (written) log("the day files of " + dayText + " are written: " + done.join(", "), platform::LogPriority::Notice);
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
