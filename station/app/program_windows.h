// The desktop program: the station's core and its five windows, created in
// their order and living together: the main window TForm1, then TForm2
// (FTP), TForm3 (calibration), TForm4 (general settings), TfWunder (Weather
// Underground), the MQTT window, the web server window and the weather
// networks window. All of them share the settings model,
// which lives before and after them, and take the station's seams (HID
// transport, dialogs, clock, folders) from whoever builds them.
#pragma once

#include "archive/window/archive_window.h"
#include "archive/window/export_window.h"
#include "archive/window/import_window.h"
#include "publish/windows/ftp_window.h"
#include "publish/windows/mqtt_window.h"
#include "publish/windows/networks_window.h"
#include "publish/windows/wunder_window.h"
#include "settings/window/general_settings_window.h"
#include "station/barometer_window/barometer_window.h"
#include "station/calibration/calibration_window.h"
#include "station/core/station.h"
#include "station/history/history_window.h"
#include "station/main_window/main_window.h"
#include "station/main_window/station_seams.h"
#include "station/tray/station_tray.h"
#include "web/window/web_window.h"

namespace kestrova::station {

class ProgramWindows {
 public:
  explicit ProgramWindows(const StationSeams& seams);
  ProgramWindows(const ProgramWindows&) = delete;
  ProgramWindows& operator=(const ProgramWindows&) = delete;

  settings::SettingsModel settings;
  Station station;
  // Declared in the order of creation; they are destroyed the other way round.
  TForm1 form1;
  publish::TForm2 form2;
  TForm3 form3;
  settings::TForm4 form4;
  publish::TfWunder wunder;
  publish::MqttWindow mqtt;
  BarometerWindow barometer;
  // The icon in the desktop's tray, where there is one.
  StationTray tray;
  // The archive's windows.
  archive::ArchiveWindow archiveWindow;
  history::HistoryWindow historyWindow;
  archive::ImportWindow importWindow;
  archive::ExportWindow exportWindow;

  web::WebWindow webWindow;
  publish::NetworksWindow networksWindow;

 private:
  void BindMqtt();
  void BindBarometer();
  void BindArchive();
  void BindWeb();
  void BindNetworks();
};

}  // namespace kestrova::station
