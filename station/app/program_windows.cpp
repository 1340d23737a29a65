#include "station/app/program_windows.h"

#include "language/language.h"
#include "language/widgets/window_texts.h"
#include "station/core/web_link.h"

namespace kestrova::station {

ProgramWindows::ProgramWindows(const StationSeams& seams)
    : station(settings, seams.Core()),
      form1(station, settings, seams.windows),
      form2(settings, station.Ftp(), &form1, seams.windows),
      form3(&form1),
      form4(settings, &form1, seams.windows),
      wunder(settings, station.Wunderground(), &form1),
      mqtt(&form1, seams.windows),
      webWindow(&form1, seams.windows) {
  form1.AttachWindows(&form2, &form3, &form4, &wunder, &mqtt);
  // The Weather Underground window shows what the next report sends: the
  // last measurement this run has taken.
  QObject::connect(&station, &Station::measurementAdded, &wunder, [this](const Measurement& m) {
    wunder.ShowValues(publish::WeatherValuesOf(m.pressure, m.temperature));
  });
  BindMqtt();
  BindWeb();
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

void ProgramWindows::BindWeb() {
  WebLink& link = station.Web();
  form1.Webserver1Click = [this, &link] {
    language::ApplyWindowTexts(&webWindow, u"WebWindow", language::LanguageOf(language::CurrentLanguage()));
    webWindow.LoadSettings(link.Settings());
    webWindow.ShowServerStatus(link.Service().Status());
    webWindow.ShowExportStatus(link.Service().CurrentExportStatus());
    webWindow.exec();
  };
  webWindow.SettingsAccepted = [&link](const web::WebSettings& s) { link.SetSettings(s); };
  QObject::connect(&link.Service(), &web::WebService::statusChanged, &webWindow, &web::WebWindow::ShowServerStatus);
  QObject::connect(&link.Service(), &web::WebService::exportStatusChanged, &webWindow,
                   &web::WebWindow::ShowExportStatus);
}

}  // namespace kestrova::station
