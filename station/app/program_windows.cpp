#include "program_windows.h"

#include "settings_binding.h"

#include "ini_file.h"

namespace kestrova::station {

ProgramWindows::ProgramWindows()
    : form1(),
      form2(&form1),
      form3(&form1),
      form4(form1.PressureGraph(), form1.TemperatureGraph(), &form1),
      wunder(&form1),
      mqttSettings(publish::DefaultMqttSettings()),
      mqtt(&form1) {
  form1.AttachWindows(&form2, &form3, &form4, &wunder);
  settings::BindSettingsFile(form1, form2, form4, wunder);
  // The FTP step of the tick sends the pictures it has just written; the
  // Test button pauses the measurement timer while it runs.
  form1.UploadFiles = [this](const QString& pressureGraph, const QString& temperatureGraph,
                             const QString& barometer, const QString& thermometer) {
    form2.FtpTransfer(pressureGraph, temperatureGraph, barometer, thermometer, false);
  };
  form2.setMeasurementTimer(form1.Timer1);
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
  form1.MeasurementShown = [this](const Measurement& m) {
    auto trend = [](Trend t) {
      return t == Trend::Up ? publish::MqttTrend::Rising
                            : t == Trend::Down ? publish::MqttTrend::Falling : publish::MqttTrend::Steady;
    };
    mqttPublisher.Publish({m.time, m.pressure, m.temperature, trend(m.pressureTrend), trend(m.temperatureTrend)});
  };
  // Section [MQTT] is read after the station's keys and written after them,
  // into the file the station has just saved.
  const auto path = [this] { return form1.SettingsFolder + QString::fromUtf16(settings::kSettingsFileName); };
  form1.LoadSettings = [this, path, load = form1.LoadSettings] {
    load();
    settings::IniFile ini(path());
    ini.Load();
    mqttSettings = publish::ReadMqttSettings(ini);
    mqttPublisher.Configure(mqttSettings, form1.SensorSerialNumber());
  };
  form1.SaveSettings = [this, path, save = form1.SaveSettings](QString* failedPath) {
    if (!save(failedPath)) return false;
    settings::IniFile ini(path());
    if (ini.Load() && publish::WriteMqttSettings(ini, mqttSettings) && ini.Save()) return true;
    if (failedPath) *failedPath = path();
    return false;
  };
}

}  // namespace kestrova::station
