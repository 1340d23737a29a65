// The main window "Quendal": the Graph, List and Instruments pages, the
// menus, the timer whose tick is the measurement cycle, and the sensor.
// The logic lives beside it (cycle, list, charts, instruments); this class
// wires controls to it.
#pragma once

#include <QAction>
#include <QDate>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "publish/background/background_run.h"
#include "station/cycle/day_record.h"
#include "station/journal/journal_entry.h"
#include "station/cycle/failed_measurements.h"
#include "station/cycle/measurement_cycle.h"
#include "settings/settings_model.h"
#include "station/main_window/station_seams.h"
#include "station/cycle/station_sensor.h"
#include "station/cycle/tick_clock.h"

namespace kestrova::station::charts {
class StationChart;
}
namespace kestrova::station::instruments {
class AngularGauge;
class ThermometerWidget;
}
namespace kestrova::platform {
class TUsbClass;
}
namespace kestrova::settings {
class TForm4;
class GraphTarget;
}
namespace kestrova::publish {
class TForm2;
class TfWunder;
}

namespace kestrova::station::journal {
class DayJournal;
}

namespace kestrova::station {

class MeasurementListModel;
class TForm3;

class TForm1 : public QMainWindow, private CycleHost {
  Q_OBJECT
 public:
  // FormCreate runs here: folders, the sensor search, the timer armed when
  // the sensor opened. The settings model is the program's and outlives the
  // window; the seams are the sensor's transport, the dialogs and the clock.
  TForm1(settings::SettingsModel& settings, StationSeams seams, QWidget* parent = nullptr);
  ~TForm1() override;

  // The windows created after this one, in their order; not owned.
  void AttachWindows(publish::TForm2* form2, TForm3* form3, settings::TForm4* form4,
                     publish::TfWunder* wunder);


  // --- what tests and the program look at --------------------------------
  // Timer1: armed (single shot) for the next tick.
  QTimer& TickTimer() { return *tickTimer_; }
  // Chart1 and Chart2.
  station::charts::StationChart& PressureChart() { return *pressureChart_; }
  station::charts::StationChart& TemperatureChart() { return *temperatureChart_; }
  // The other controls are found by their object names (findChild).

  // --- state ----------------------------------------------------------------
  StationSensor& Sensor() { return sensor_; }
  MeasurementCycle& Cycle() { return cycle_; }
  MeasurementListModel& List() { return *list_; }
  DayRecord& Record() { return record_; }
  settings::GraphTarget& PressureGraph() { return *pressureGraph_; }
  settings::GraphTarget& TemperatureGraph() { return *temperatureGraph_; }
  // Where the settings file and the day files go; set by FormCreate.
  const QString& SettingsFolder() const { return settingsFolder_; }
  const QString& DataFolder() const { return dataFolder_; }
  QString DayText() const;
  // Stops the plug and unplug notifications (a sensor that goes away
  // unannounced); they run from the first showing to the close.
  void StopUsbWatcher();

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
  void Timer1Timer();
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
  // A USB device was plugged in or pulled out; only the sensor's IDs count.
  void UsbArrival(std::uint16_t vendorId, std::uint16_t productId);
  void UsbRemoval(std::uint16_t vendorId, std::uint16_t productId);

  // Empties both graphs, renews date lines and ranges for a new day.
  void PrepareGraphs();
  // The day journal: every measurement on disk; restored at start-up.
  journal::DayJournal& Journal() { return *journal_; }
  // The list in the chosen format to `pathWithoutExtension` + extension.
  bool SaveListToFile(const QString& pathWithoutExtension);
  // Sends the four freshly written pictures; set by the program to the FTP
  // window's transfer.
  std::function<void(const QString& pressureGraph, const QString& temperatureGraph, const QString& barometer,
                     const QString& thermometer)>
      UploadFiles = [](const QString&, const QString&, const QString&, const QString&) {};
  // The "MQTT..." menu item, and each measurement as it is shown; both set
  // by the program to the MQTT window and publisher.
  std::function<void()> Mqtt1Click = [] {};
  std::function<void(const Measurement&)> MeasurementShown = [](const Measurement&) {};
  void setMqttWindow(QWidget* window) { mqttWindow_ = window; }
  // The open sensor's serial number; empty when none.
  QString SensorSerialNumber() const;
  // Applies CurrentLanguage to all windows.
  void ApplyLanguage();
  // Shows values (offsets added) on the three instruments.
  void ShowOnInstruments(double pressure, double temperature);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // CycleHost
  CycleSettings Settings() override;
  std::optional<SensorReading> ReadAveraged(int count) override;
  SensorOffsets Offsets() override;
  void SaveDay(const QDate& day) override;
  void ClearList() override;
  void ShowMeasurement(const Measurement& m) override;
  void UploadPictures() override;
  void SendObservation() override;

  void FormCreate();
  void CreateUsbWatcher();
  // The settings file: read at the first showing, written at close.
  void LoadSettings();
  bool SaveSettings(QString* failedPath);
  // The model's values that the main window itself shows.
  void LoadControls();
  // The graphs, labels, arrows and Weather Underground panels follow the day
  // record (the list model follows it itself).
  void ShowRecorded(const Measurement& m);
  // A measurement reached the list at `row`: with "Autoscroll" (Meten1)
  // checked it becomes the grid's current row, which selects it and scrolls
  // it into view.
  void FollowNewListRow(int row);
  // The day's pictures and list under the name of `day`.
  void BuildMenus();
  void BuildGraphPage();
  void BuildListPage();
  void BuildInstrumentsPage();
  void OpenSensorAndArmTimer();
  // Arms Timer1 (single shot) for the next tick the tick clock asks for.
  void ArmTimer1();
  void SaveGraphAs(station::charts::StationChart& chart, int titleId);
  void ReportWriteFailure(const QString& path);
  int SaveFormat() const;
  int InstrumentsPageWidth() const;
  // Journalled measurements into the day record, as the ticks added them.
  void RestoreRecord(const std::vector<journal::JournalEntry>& entries);
  // The day files (both pictures, the list) of `day` in the data folder
  // (day_files.h).
  bool WriteDayFiles(const QDate& day);
  // Today's journal back into the list and graphs; earlier days' journals
  // to their day files.
  void RecoverJournals(const QDate& today);
  // An earlier day's journal through the graphs and the list to its files.
  bool WriteJournalledDay(const QDate& day, const std::vector<journal::JournalEntry>& entries);
  void PrepareGraphsFor(const QDate& day);

  settings::SettingsModel& settings_;
  StationSeams seams_;
  // The controls; each comment is the object name.
  QMenu* fileMenu_;  // Fi1
  QAction* saveGraphsAction_;  // SaveGraph1
  QAction* savePressureGraphAsAction_;  // SavePressureGraphas1
  QAction* saveTemperatureGraphAsAction_;  // SaveTemperatureGraphas1
  QAction* saveListAction_;  // SaveList1
  QAction* saveListAsAction_;  // SaveListas1
  QAction* filesAction_;  // Files1
  QAction* exitAction_;  // Exit1
  QMenu* optionsMenu_;  // Options1
  QAction* generalSettingsAction_;  // Generalsettings1
  QAction* calibrationAction_;  // Calibration1
  QAction* ftpUploadAction_;  // FTPupload1
  QAction* weatherUndergroundAction_;  // WeatherUnderground1
  QAction* mqttAction_;  // Mqtt1
  QMenu* languageMenu_;  // Taal1
  QAction* dutchAction_;  // Nederlands1
  QAction* englishAction_;  // Engels1
  QAction* eraseGraphsAction_;  // EraseGraph1
  QAction* eraseListAction_;  // EraseList1
  QMenu* helpMenu_;  // Help1
  QAction* aboutAction_;  // About1
  QAction* hardwareInformationAction_;  // Hardwareinformation1

  QTabWidget* pages_;  // PageControl1
  QWidget* graphPage_;  // TabSheet1, Graph
  QWidget* listPage_;  // TabSheet2, List
  QWidget* instrumentsPage_;  // TabSheet3, Instruments
  station::charts::StationChart* pressureChart_;  // Chart1
  station::charts::StationChart* temperatureChart_;  // Chart2
  QTableView* listView_;  // StringGrid1
  QMenu* listPopupMenu_;  // PopupMenu1
  QAction* stopScrollingAction_;  // Pauze1
  QAction* autoscrollAction_;  // Meten1
  station::instruments::AngularGauge* barometer_;  // Pressure
  station::instruments::AngularGauge* roundThermometer_;  // Temperature
  station::instruments::ThermometerWidget* verticalThermometer_;  // Temperature1
  QSlider* barometerSizeSlider_;  // Slider1
  QSlider* thermometerSizeSlider_;  // Slider2
  QLabel* barometerSizeLabel_;  // Panel1
  QLabel* thermometerSizeLabel_;  // Panel2
  QRadioButton* roundThermometerButton_;  // RadioButton1
  QRadioButton* verticalThermometerButton_;  // RadioButton2
  QTimer* tickTimer_;  // Timer1

  QString settingsFolder_;
  QString dataFolder_;
  std::unique_ptr<platform::TUsbClass> usbWatcher_;
  std::unique_ptr<journal::DayJournal> journal_;
  bool restoring_ = false;
  StationSensor sensor_{seams_.hid};
  DayRecord record_;
  MeasurementCycle cycle_{*this};
  TickClock tickClock_;
  FailedMeasurements failedMeasurements_;
  MeasurementListModel* list_;
  std::unique_ptr<settings::GraphTarget> pressureGraph_;
  std::unique_ptr<settings::GraphTarget> temperatureGraph_;
  publish::TForm2* form2_ = nullptr;
  TForm3* form3_ = nullptr;
  settings::TForm4* form4_ = nullptr;
  publish::TfWunder* wunder_ = nullptr;
  QWidget* mqttWindow_ = nullptr;
  bool shown_ = false;
  bool settingsLoaded_ = false;
  bool closing_ = false;
  // Encodes and writes the pictures of an FTP due moment off the window's
  // thread; the run is handed their files when they are on the disk.
  publish::BackgroundRun uploadCopies_;
};

}  // namespace kestrova::station
