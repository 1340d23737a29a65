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
      barometer(&form1, seams.windows),
      tray(station.Barometer(), form1),
      archiveWindow(&form1, seams.windows),
      historyWindow(&form1, seams.windows),
      importWindow(&form1, seams.windows),
      exportWindow(&form1, seams.windows),
      webWindow(&form1, seams.windows),
      networksWindow(settings, &form1) {
  form1.AttachWindows(&form2, &form3, &form4, &wunder, &mqtt);
  // The Weather Underground window shows what the next report sends: the
  // last measurement this run has taken.
  QObject::connect(&station, &Station::measurementAdded, &wunder, [this](const Measurement& m) {
    wunder.ShowValues(publish::WeatherValuesOf(station.Barometer().SeaLevelHpa(m), m.temperature));
  });
  BindMqtt();
  BindBarometer();
  BindArchive();
  BindWeb();
  BindNetworks();
}

void ProgramWindows::BindNetworks() {
  form1.Networks1Click = [this] { networksWindow.exec(); };
  networksWindow.StatusOf = [this](const QString& key) { return station.Status().TextOf(key); };
  QObject::connect(&station.Status(), &StationStatus::changed, &networksWindow, &publish::NetworksWindow::ShowStatus);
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

void ProgramWindows::BindArchive() {
  // Each window reads the station's record: the archive the settings name
  // now, under the name the station archives under.
  const archive::StationRecord& record = station.ArchiveRecord();
  form1.Archive1Click = [this, &record] {
    archiveWindow.LoadSettings(record.Settings());
    archiveWindow.ShowArchive(record.SqlitePath(), record.Identity());
    archiveWindow.ShowStatus(station.Archive().Status());
    archiveWindow.exec();
  };
  archiveWindow.SettingsAccepted = [this](const archive::ArchiveSettings& s) {
    settings.SetSection(archive::kArchiveSection, s);
  };
  QObject::connect(&station, &Station::archiveStatusChanged, &archiveWindow, &archive::ArchiveWindow::ShowStatus);

  form1.History1Click = [this, &record] {
    historyWindow.SetArchive(record.Stores(), record.Identity());
    historyWindow.SetColors(station.PressureGraph().Look().color, station.TemperatureGraph().Look().color);
    historyWindow.ApplyLanguage();
    historyWindow.ShowPeriod(historyWindow.Period(), historyWindow.Date());
    historyWindow.show();
    historyWindow.raise();
    historyWindow.activateWindow();
  };
  historyWindow.ExportClicked = [this](const QDate& first, const QDate& last) {
    exportWindow.SetRange(first, last);
    form1.ExportArchive1Click();
  };
  form1.ImportArchive1Click = [this, &record] {
    importWindow.SetArchive(record.Stores(), record.Identity());
    importWindow.ApplyLanguage();
    importWindow.exec();
  };
  form1.ExportArchive1Click = [this, &record] {
    exportWindow.SetArchive(record.Stores(), record.Identity());
    exportWindow.ApplyLanguage();
    exportWindow.exec();
  };
  // A History window on the screen follows a change of the record.
  QObject::connect(&record, &archive::StationRecord::changed, &historyWindow, [this, &record] {
    if (!historyWindow.isVisible()) return;
    historyWindow.SetArchive(record.Stores(), record.Identity());
    historyWindow.ShowPeriod(historyWindow.Period(), historyWindow.Date());
  });
  QObject::connect(&settings, &settings::SettingsModel::changedKey, &historyWindow, [this](settings::SettingKey key) {
    if (key == settings::SettingKey::Language && historyWindow.isVisible()) historyWindow.ApplyLanguage();
  });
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
