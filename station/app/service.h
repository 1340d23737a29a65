// The station without any window: `kestrova --service`. The core measures,
// keeps the day and publishes as it does under the windows; the sensor
// layer's notices and the station's messages go to standard error. No
// QWidget is made (the pictures are drawn all the same); no display is
// needed.
#pragma once

#include <QObject>
#include <QString>

#include "settings/settings_model.h"
#include "station/core/station.h"

namespace kestrova::station {

class StationService {
 public:
  explicit StationService(CoreSeams seams);
  StationService(const StationService&) = delete;
  StationService& operator=(const StationService&) = delete;

  settings::SettingsModel& Settings() { return settings_; }
  Station& Core() { return station_; }

  // Reads the settings file and starts measuring.
  void Start();
  // The close for a signal: measuring stops, the day's files and the
  // settings file are written; false with the path of a settings file that
  // could not be written.
  bool Close(QString* failedPath);

 private:
  settings::SettingsModel settings_;
  Station station_;
};

}  // namespace kestrova::station
