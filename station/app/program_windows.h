// The program's five windows, created in their order and living together:
// the main window TForm1, then TForm2 (FTP), TForm3 (calibration), TForm4
// (general settings) and TfWunder (Weather Underground). The main window's
// FormCreate runs while it is built, before the other four exist. All five
// share the settings model, which lives before and after them, and take the
// station's seams (HID transport, dialogs, clock) from whoever builds them.
#pragma once

#include "station/calibration/calibration_window.h"
#include "publish/windows/ftp_window.h"
#include "settings/window/general_settings_window.h"
#include "station/main_window/main_window.h"
#include "publish/mqtt/mqtt_publisher.h"
#include "publish/windows/mqtt_window.h"
#include "publish/windows/wunder_window.h"

namespace kestrova::station {

class ProgramWindows {
 public:
  explicit ProgramWindows(const StationSeams& seams);
  ProgramWindows(const ProgramWindows&) = delete;
  ProgramWindows& operator=(const ProgramWindows&) = delete;

  settings::SettingsModel settings;
  // Declared in the order of creation; they are destroyed the other way round.
  TForm1 form1;
  publish::TForm2 form2;
  TForm3 form3;
  settings::TForm4 form4;
  publish::TfWunder wunder;
  // MQTT publishing: its settings live beside the settings file's [MQTT]
  // section, the window edits them, the publisher sends each measurement.
  publish::MqttSettings mqttSettings;
  publish::MqttWindow mqtt;
  publish::MqttPublisher mqttPublisher;

 private:
  void BindMqtt();
};

}  // namespace kestrova::station
