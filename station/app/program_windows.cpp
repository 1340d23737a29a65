#include "station/app/program_windows.h"

namespace kestrova::station {

ProgramWindows::ProgramWindows(const StationSeams& seams)
    : station(settings, seams.Core()),
      form1(station, settings, seams.windows),
      form2(settings, station.Ftp(), &form1, seams.windows),
      form3(&form1),
      form4(settings, &form1, seams.windows),
      wunder(settings, station.Wunderground(), &form1),
      mqtt(&form1, seams.windows),
      barometer(&form1, seams.windows),
      tray(station.Barometer(), form1) {
  form1.AttachWindows(&form2, &form3, &form4, &wunder, &mqtt);
  // The Weather Underground window shows what the next report sends: the
  // last measurement this run has taken.
  QObject::connect(&station, &Station::measurementAdded, &wunder, [this](const Measurement& m) {
    wunder.ShowValues(publish::WeatherValuesOf(station.Barometer().SeaLevelHpa(m), m.temperature));
  });
  BindMqtt();
  BindBarometer();
}

void ProgramWindows::BindBarometer() {
  form1.Barometer1Click = [this] {
    barometer.LoadSettings(station.Barometer().Section());
    barometer.exec();
  };
  barometer.SettingsAccepted = [this](const BarometerSection& s) { station.Barometer().SetSection(s); };
}

void ProgramWindows::BindMqtt() {
  form1.Mqtt1Click = [this] {
    mqtt.LoadSettings(station.MqttSettings());
    mqtt.ShowStatus(station.Mqtt().Status());
    mqtt.exec();
  };
  mqtt.SettingsAccepted = [this](const publish::MqttSettings& s) { station.SetMqttSettings(s); };
  QObject::connect(&station.Mqtt(), &publish::MqttPublisher::statusChanged, &mqtt, &publish::MqttWindow::ShowStatus);
}

}  // namespace kestrova::station
