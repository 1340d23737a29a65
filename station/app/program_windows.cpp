#include "station/app/program_windows.h"

#include "settings/ini_file.h"

namespace kestrova::station {

ProgramWindows::ProgramWindows(const StationSeams& seams)
    : form1(settings, seams),
      form2(settings, &form1, seams.windows),
      form3(&form1),
      form4(settings, form1.PressureGraph(), form1.TemperatureGraph(), &form1, seams.windows),
      wunder(settings, &form1),
      mqttSettings(publish::DefaultMqttSettings()),
      mqtt(&form1, seams.windows) {
  form1.AttachWindows(&form2, &form3, &form4, &wunder);
  // The FTP step of the tick hands the pictures it has just written to the
  // FTP window, whose run goes on off the tick.
  form1.UploadFiles = [this](const QString& pressureGraph, const QString& temperatureGraph,
                             const QString& barometer, const QString& thermometer) {
    form2.FtpTransfer(pressureGraph, temperatureGraph, barometer, thermometer, false);
  };
  BindMqtt();
}

void ProgramWindows::BindMqtt() {
  form1.setMqttWindow(&mqtt);
  form1.Mqtt1Click = [this] {
    mqtt.LoadSettings(mqttSettings);
    mqtt.ShowStatus(mqttPublisher.Status());
    mqtt.exec();
  };
  mqtt.SettingsAccepted = [this](const publish::MqttSettings& s) {
    mqttSettings = s;
    mqttPublisher.Configure(mqttSettings, form1.SensorSerialNumber());
  };
  QObject::connect(&mqttPublisher, &publish::MqttPublisher::statusChanged, &mqtt, &publish::MqttWindow::ShowStatus);
  form1.MeasurementShown = [this](const Measurement& m) { mqttPublisher.Publish(m); };
  // Section [MQTT] lives in the same file, read after the station's keys and
  // written after them in the same save.
  settings.AddSection({[this](const settings::IniFile& ini) {
                         mqttSettings = publish::ReadMqttSettings(ini);
                         mqttPublisher.Configure(mqttSettings, form1.SensorSerialNumber());
                       },
                       [this](settings::IniFile& ini) { return publish::WriteMqttSettings(ini, mqttSettings); }});
}

}  // namespace kestrova::station
