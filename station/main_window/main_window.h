// The main window "Quendal": the Graph, List and Instruments pages and the
// menus. A view of the station's core: it shows the core's graphs, list and
// instruments, and hands the user's commands to it.
#pragma once

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>

#include "platform/dialogs/window_seams.h"
#include "settings/settings_model.h"
#include "station/core/station.h"

namespace kestrova::station::charts {
class StationChart;
}
namespace kestrova::station::instruments {
class AngularGauge;
class ThermometerWidget;
}  // namespace kestrova::station::instruments
namespace kestrova::settings {
class TForm4;
}
namespace kestrova::publish {
class TForm2;
class TfWunder;
}  // namespace kestrova::publish

namespace kestrova::station {

class TForm3;

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  // The station and the settings model are the program's and outlive the
  // window; the seams are the dialogs and the clock.
  TForm1(Station& station, settings::SettingsModel& settings, platform::WindowSeams seams, QWidget* parent = nullptr);
  ~TForm1() override;

  // The windows created after this one, in their order; not owned.
  void AttachWindows(publish::TForm2* form2, TForm3* form3, settings::TForm4* form4, publish::TfWunder* wunder,
                     QWidget* mqttWindow);
  // The "MQTT..." menu item; set by the program to open the MQTT window.
  std::function<void()> Mqtt1Click = [] {};
  // The "Barometer..." menu item; set by the program to open the barometer window.
  std::function<void()> Barometer1Click = [] {};
  // The archive's menu items ("History...", "Import into archive...",
  // "Export from archive..." and "Archive..."); set by the program.
  std::function<void()> History1Click = [] {};
  std::function<void()> ImportArchive1Click = [] {};
  std::function<void()> ExportArchive1Click = [] {};
  std::function<void()> Archive1Click = [] {};
  // The "Web server..." menu item; set by the program to open the web window.
  std::function<void()> Webserver1Click = [] {};
  // The "Weather networks..." menu item; set by the program to open the networks window.
  std::function<void()> Networks1Click = [] {};

  Station& Core() { return station_; }

  // --- handlers ---------------------------------------------------------------
  void FormShow();
  // Saves the day's graphs, list and settings; false when the settings could
  // not be written (the close is then abandoned).
  bool FormCloseQuery();
  void FormClose();
  // Ends the station for a termination signal: the close sequence, but a
  // settings file that cannot be written neither stops it nor shows a box;
  // it is left as it is. False then, with the path. The window is hidden.
  bool CloseForSignal(QString* failedPath);
  void Exit1Click();
  void About1Click();
  void Files1Click();
  void SaveGraph1Click();
  void SavePressureGraphas1Click();
  void SaveTemperatureGraphas1Click();
  void SaveList1Click();
  void SaveListas1Click();
  void EraseList1Click();
  void EraseGraph1Click();
  void Generalsettings1Click();
  void Options1Click();
  void Nederlands1Click();
  void Engels1Click();
  void Calibration1Click();
  void FTPupload1Click();
  void WeatherUnderground1Click();
  void Hardwareinformation1Click();
  void Pauze1Click();
  void Meten1Click();
  void Slider1Change();
  void Slider2Change();
  void RadioButton1Click();
  void RadioButton2Click();

  // Applies CurrentLanguage to all windows.
  void ApplyLanguage();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  void BuildGraphPage();
  void BuildListPage();
  void BuildInstrumentsPage();
  // The model's values that the main window itself shows.
  void LoadControls();
  // The value labels and trend arrows follow the day record.
  void ShowRecorded(const Measurement& m);
  void ShowInstruments();
  // A measurement reached the list at `row`: with "Autoscroll" (Meten1)
  // checked it becomes the grid's current row, which selects it and scrolls
  // it into view.
  void FollowNewListRow(int row);
  // The title names an archive that cannot be written, and why.
  void ShowArchiveStatus();
  // The first search for the sensor found none: the user is told once.
  void SensorSearched(bool found);
  void SaveGraphAs(charts::StationChart& chart, int titleId);
  void ReportWriteFailure(const QString& path);
  int InstrumentsPageWidth() const;

  Station& station_;
  settings::SettingsModel& settings_;
  platform::WindowSeams seams_;
  // The controls; each comment is the object name.
  QMenu* fileMenu_;                                      // Fi1
  QAction* saveGraphsAction_;                            // SaveGraph1
  QAction* savePressureGraphAsAction_;                   // SavePressureGraphas1
  QAction* saveTemperatureGraphAsAction_;                // SaveTemperatureGraphas1
  QAction* saveListAction_;                              // SaveList1
  QAction* saveListAsAction_;                            // SaveListas1
  QAction* filesAction_;                                 // Files1
  QAction* exitAction_;                                  // Exit1
  QMenu* optionsMenu_;                                   // Options1
  QAction* generalSettingsAction_;                       // Generalsettings1
  QAction* calibrationAction_;                           // Calibration1
  QAction* ftpUploadAction_;                             // FTPupload1
  QAction* weatherUndergroundAction_;                    // WeatherUnderground1
  QAction* mqttAction_;                                  // Mqtt1
  QAction* networksAction_;                              // Networks1
  QAction* barometerAction_;                             // Barometer1
  QAction* historyAction_;                               // History1
  QAction* importArchiveAction_;                         // ImportArchive1
  QAction* exportArchiveAction_;                         // ExportArchive1
  QAction* archiveAction_;                               // Archive1
  QAction* webServerAction_;                             // Webserver1
  QMenu* languageMenu_;                                  // Taal1
  QAction* dutchAction_;                                 // Nederlands1
  QAction* englishAction_;                               // Engels1
  QAction* eraseGraphsAction_;                           // EraseGraph1
  QAction* eraseListAction_;                             // EraseList1
  QMenu* helpMenu_;                                      // Help1
  QAction* aboutAction_;                                 // About1
  QAction* hardwareInformationAction_;                   // Hardwareinformation1
  QTabWidget* pages_;                                    // PageControl1
  QWidget* graphPage_;                                   // TabSheet1, Graph
  QWidget* listPage_;                                    // TabSheet2, List
  QWidget* instrumentsPage_;                             // TabSheet3, Instruments
  charts::StationChart* pressureChart_;                  // Chart1
  charts::StationChart* temperatureChart_;               // Chart2
  QTableView* listView_;                                 // StringGrid1
  QMenu* listPopupMenu_;                                 // PopupMenu1
  QAction* stopScrollingAction_;                         // Pauze1
  QAction* autoscrollAction_;                            // Meten1
  instruments::AngularGauge* barometer_;                 // Pressure
  instruments::AngularGauge* roundThermometer_;          // Temperature
  instruments::ThermometerWidget* verticalThermometer_;  // Temperature1
  QSlider* barometerSizeSlider_;                         // Slider1
  QSlider* thermometerSizeSlider_;                       // Slider2
  QLabel* barometerSizeLabel_;                           // Panel1
  QLabel* thermometerSizeLabel_;                         // Panel2
  QRadioButton* roundThermometerButton_;                 // RadioButton1
  QRadioButton* verticalThermometerButton_;              // RadioButton2
  QLabel* barometerPanel_;                               // BarometerPanel

  publish::TForm2* form2_ = nullptr;
  TForm3* form3_ = nullptr;
  settings::TForm4* form4_ = nullptr;
  publish::TfWunder* wunder_ = nullptr;
  QWidget* mqttWindow_ = nullptr;
  bool shown_ = false;
  bool formShown_ = false;
  // The first search for the sensor: whether it has ended, and whether the
  // user was told that it found none.
  bool firstSearchEnded_ = false;
  bool firstSearchFound_ = true;
  bool toldNoSensor_ = false;
};

}  // namespace kestrova::station
