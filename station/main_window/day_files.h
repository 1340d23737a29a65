// The files the station writes from what its graphs, instruments and list
// show: a day's pictures and list (at midnight, at close, for a journalled
// day) and the pictures the FTP upload sends.
#pragma once

#include <QDate>
#include <QString>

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

// The four pictures of an upload, by local path; empty: none for that name.
struct UploadPicturePaths {
  QString pressureGraph;
  QString temperatureGraph;
  QString barometer;
  QString thermometer;
};

// Draws the graphs, the barometer and the thermometer shown into `folder`
// under the FTP names of `settings`.
UploadPicturePaths WriteUploadPictures(charts::StationChart& pressureChart, charts::StationChart& temperatureChart,
                                   QWidget& barometer, QWidget& thermometer, const settings::StationSettings& settings,
                                   const QString& folder);

}  // namespace kestrova::station
