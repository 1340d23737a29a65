// The files the station writes from what its graphs, instruments and list
// show: a day's pictures and list (at midnight, at close, for a journalled
// day) and the pictures the FTP upload sends.
#pragma once

#include <QDate>
#include <QImage>
#include <QString>

#include <array>

class QWidget;

namespace kestrova::station::charts {
class StationChart;
}
namespace kestrova::settings {
struct StationSettings;
}

namespace kestrova::station {

class MeasurementListModel;

// The list in `saveFormat` to `pathWithoutExtension` + the format's
// extension, from the rows as they stand when the save starts; false for a
// relative path or a file that could not be written.
bool SaveListAs(const MeasurementListModel& list, const QString& pathWithoutExtension, int saveFormat);

// "P_<day>.png", "T_<day>.png" and, with a list format chosen, "<day>" + its
// extension in `folder`; false when one could not be written (told on
// stderr, the others are still written).
bool WriteDayFiles(charts::StationChart& pressureChart, charts::StationChart& temperatureChart,
                   const MeasurementListModel& list, const QString& folder, const QDate& day, int saveFormat);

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

// Draws the graphs, the barometer and the thermometer as they are shown now,
// for `folder` under the FTP names of `settings`. Runs on the window's thread.
UploadPictureSet DrawUploadPictures(charts::StationChart& pressureChart, charts::StationChart& temperatureChart,
                                  QWidget& barometer, QWidget& thermometer, const settings::StationSettings& settings,
                                  const QString& folder);
// Encodes and writes them (each replaced whole, never rewritten in place:
// a transfer may still be reading the previous copy). Any thread.
void WriteUploadPictures(const UploadPictureSet& pictures);

}  // namespace kestrova::station
