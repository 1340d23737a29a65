// The files the station writes from its data: a day's pictures and list (at
// midnight, at close, for a journalled day) and the pictures the FTP upload
// sends. All of them are drawn from the graph models and the instruments'
// faces, never from a window.
#pragma once

#include <QDate>
#include <QImage>
#include <QSize>
#include <QString>
#include <array>

#include "station/list/list_model.h"
#include "station/pictures/gauge_painter.h"
#include "station/pictures/graph_painter.h"
#include "station/pictures/thermometer_painter.h"

namespace kestrova::settings {
struct StationSettings;
}

namespace kestrova::station {

class GraphModel;

// The picture of a graph at the standard size, as the graph window shows it
// without its zoom; drawn by `painter` (which keeps its frame between
// pictures), or by a painter of its own.
QImage GraphPicture(const GraphModel& graph, pictures::GraphPainter& painter);
QImage GraphPicture(const GraphModel& graph);

// The station's two painters for the graph pictures.
struct GraphPicturePainters {
  pictures::GraphPainter pressure{0};
  pictures::GraphPainter temperature{2};
};

// The list in `saveFormat` to `pathWithoutExtension` + the format's
// extension, from the rows as they stand when the save starts; false for a
// relative path or a file that could not be written, with why in `error`.
bool SaveListAs(const MeasurementListModel& list, const QString& pathWithoutExtension, int saveFormat,
                QString* error = nullptr);

// "P_<day>.png", "T_<day>.png" and, with a list format chosen, "<day>" + its
// extension in `folder`; false when one could not be written (told on
// stderr with the reason, the others are still written). When the day's
// list on the disk holds a row the new list lacks, nothing is written (told
// on stderr). Every file written is told in one line on stderr.
bool WriteDayFiles(const GraphModel& pressure, const GraphModel& temperature, const MeasurementListModel& list,
                   const QString& folder, const QDate& day, int saveFormat, GraphPicturePainters& painters);

// The local copy of a picture to upload: the remote name's last component
// in `folder`, so a name such as "../x" or "a/b" cannot send the picture
// anywhere else on this machine. Empty when no name is left.
QString LocalUploadPath(const QString& folder, const QString& remoteName);

// One picture of an upload: where its local copy goes (empty: no copy for
// that name) and the picture itself.
struct UploadPicture {
  QString path;
  QImage image;
};
// The pressure graph, temperature graph, barometer and thermometer.
using UploadPictureSet = std::array<UploadPicture, 4>;

// What the instruments show: the faces of the barometer and both
// thermometers, and the sizes their pictures have.
struct InstrumentFaces {
  pictures::GaugeFace barometer = pictures::PressureGaugeFace();
  pictures::GaugeFace roundThermometer = pictures::TemperatureGaugeFace();
  pictures::ThermometerFace verticalThermometer;
};
// The instruments' sizes on the page for the size settings; the thermometer
// as the chosen style.
QSize BarometerPictureSize(const settings::StationSettings& settings);
QSize ThermometerPictureSize(const settings::StationSettings& settings);

// Draws the graphs, the barometer and the shown thermometer as they stand,
// for `folder` under the FTP names of `settings`. Runs on the core's thread.
UploadPictureSet DrawUploadPictures(const GraphModel& pressure, const GraphModel& temperature,
                                    const InstrumentFaces& instruments, const settings::StationSettings& settings,
                                    const QString& folder, GraphPicturePainters& painters);
// Encodes and writes them (each replaced whole, never rewritten in place:
// a transfer may still be reading the previous copy). Any thread.
void WriteUploadPictures(const UploadPictureSet& pictures);

}  // namespace kestrova::station
