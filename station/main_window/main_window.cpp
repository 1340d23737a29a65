#include "station/main_window/main_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenuBar>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "station/instruments/angular_gauge.h"
#include "station/calibration/calibration_window.h"
#include "station/main_window/chart_graph_target.h"
#include "platform/clock/clock.h"
#include "station/main_window/day_files.h"
#include "station/journal/day_journal.h"
#include "station/calibration/device_info.h"
#include "platform/dialogs/dialogs.h"
#include "platform/folders/folders.h"
#include "publish/windows/ftp_window.h"
#include "settings/window/general_settings_window.h"
#include "station/charts/chart_picture.h"
#include "settings/graph_color.h"
#include "station/charts/graph_setup.h"
#include "sensor/hid_unit.h"
#include "station/instruments/instrument_layout.h"
#include "station/instruments/instrument_picture.h"
#include "station/instruments/instrument_texts.h"
#include "station/journal/journal_recovery.h"
#include "language/language.h"
#include "measurement/measurement_text.h"
#include "station/list/list_files.h"
#include "station/list/list_model.h"
#include "sensor/offset_code.h"
#include "station/charts/station_chart.h"
#include "station/instruments/thermometer_widget.h"
#include "platform/usb/usb_watcher.h"
#include "language/widgets/window_texts.h"
#include "platform/widgets/window_parts.h"
#include "publish/windows/wunder_window.h"

namespace kestrova::station {

using language::TextId;
using language::Tr;

namespace {

using platform::widgets::Named;

QAction* MenuItem(QMenu* menu, const char* name, const QString& text) {
  auto* a = Named(new QAction(text, menu), name);
  menu->addAction(a);
  return a;
}



}  // namespace

TForm1::TForm1(settings::SettingsModel& settings, StationSeams seams, QWidget* parent)
    : QMainWindow(parent), settings_(settings), seams_(std::move(seams)) {
  setObjectName("TForm1");
  setWindowTitle("Quendal");
  list_ = new MeasurementListModel(record_, this);
  BuildMenus();
  pages_ = Named(new QTabWidget(this), "PageControl1");
  BuildGraphPage();
  BuildListPage();
  BuildInstrumentsPage();
  setCentralWidget(pages_);
  setFixedSize(607, 627 + menuBar()->sizeHint().height());
  setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);

  tickTimer_ = Named(new QTimer(this), "Timer1");
  // Every tick arms the next one for just after the next wall-clock second
  // begins (ArmTimer1); a coarse timer would drift against the wall clock.
  tickTimer_->setSingleShot(true);
  tickTimer_->setTimerType(Qt::PreciseTimer);
  tickTimer_->setInterval(1000);
  connect(tickTimer_, &QTimer::timeout, this, &TForm1::Timer1Timer);

  using S = settings::StationSettings;
  connect(barometerSizeSlider_, &QSlider::valueChanged, &settings_, [this](int v) { settings_.Set(&S::pressureImageSize, v); });
  connect(thermometerSizeSlider_, &QSlider::valueChanged, &settings_,
          [this](int v) { settings_.Set(&S::temperatureImageSize, v); });
  connect(verticalThermometerButton_, &QRadioButton::toggled, &settings_,
          [this](bool on) { settings_.Set(&S::verticalThermometer, on); });
  connect(&settings_, &settings::SettingsModel::loaded, this, &TForm1::LoadControls);
  connect(&record_, &DayRecord::added, this, &TForm1::ShowRecorded);

  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::StopUsbWatcher() { usbWatcher_.reset(); }

void TForm1::CreateUsbWatcher() {
  usbWatcher_ = std::make_unique<platform::TUsbClass>();
  // The sensor needs a moment after it appears before it answers; the
  // search waits a second without holding up the window.
  usbWatcher_->OnUsbArrival = [this](platform::TUsbClass*, std::uint16_t vendorId, std::uint16_t productId) {
    QTimer::singleShot(1000, this, [this, vendorId, productId] { UsbArrival(vendorId, productId); });
  };
  usbWatcher_->OnUsbRemoval = [this](platform::TUsbClass*, std::uint16_t vendorId, std::uint16_t productId) {
    UsbRemoval(vendorId, productId);
  };
}

void TForm1::BuildMenus() {
  fileMenu_ = Named(menuBar()->addMenu("&File"), "Fi1");
  saveGraphsAction_ = MenuItem(fileMenu_, "SaveGraph1", "Save Graphs");
  savePressureGraphAsAction_ = MenuItem(fileMenu_, "SavePressureGraphas1", "Save Pressure Graph as...");
  saveTemperatureGraphAsAction_ = MenuItem(fileMenu_, "SaveTemperatureGraphas1", "Save Temperature Graph as...");
  saveListAction_ = MenuItem(fileMenu_, "SaveList1", "Save List");
  saveListAsAction_ = MenuItem(fileMenu_, "SaveListas1", "Save List as...");
  fileMenu_->addSeparator();
  filesAction_ = MenuItem(fileMenu_, "Files1", "Files...");
  fileMenu_->addSeparator();
  exitAction_ = MenuItem(fileMenu_, "Exit1", "Exit");

  optionsMenu_ = Named(menuBar()->addMenu("&Options"), "Options1");
  generalSettingsAction_ = MenuItem(optionsMenu_, "Generalsettings1", "General settings...");
  calibrationAction_ = MenuItem(optionsMenu_, "Calibration1", "Calibration...");
  ftpUploadAction_ = MenuItem(optionsMenu_, "FTPupload1", "FTP upload...");
  weatherUndergroundAction_ = MenuItem(optionsMenu_, "WeatherUnderground1", "Weather Underground...");
  mqttAction_ = MenuItem(optionsMenu_, "Mqtt1", "MQTT...");
  optionsMenu_->addSeparator();
  languageMenu_ = Named(optionsMenu_->addMenu("Taal"), "Taal1");
  dutchAction_ = MenuItem(languageMenu_, "Nederlands1", "Nederlands");
  englishAction_ = MenuItem(languageMenu_, "Engels1", "Engels");
  auto* languages = new QActionGroup(this);
  for (QAction* a : {dutchAction_, englishAction_}) {
    a->setCheckable(true);
    languages->addAction(a);
  }
  optionsMenu_->addSeparator();
  eraseGraphsAction_ = MenuItem(optionsMenu_, "EraseGraph1", "Clear Graph");
  eraseListAction_ = MenuItem(optionsMenu_, "EraseList1", "Clear List");

  helpMenu_ = Named(menuBar()->addMenu("&Help"), "Help1");
  aboutAction_ = MenuItem(helpMenu_, "About1", "About...");
  hardwareInformationAction_ = MenuItem(helpMenu_, "Hardwareinformation1", "Hardware information...");

  connect(saveGraphsAction_, &QAction::triggered, this, &TForm1::SaveGraph1Click);
  connect(savePressureGraphAsAction_, &QAction::triggered, this, &TForm1::SavePressureGraphas1Click);
  connect(saveTemperatureGraphAsAction_, &QAction::triggered, this, &TForm1::SaveTemperatureGraphas1Click);
  connect(saveListAction_, &QAction::triggered, this, &TForm1::SaveList1Click);
  connect(saveListAsAction_, &QAction::triggered, this, &TForm1::SaveListas1Click);
  connect(filesAction_, &QAction::triggered, this, &TForm1::Files1Click);
  connect(exitAction_, &QAction::triggered, this, &TForm1::Exit1Click);
  connect(optionsMenu_, &QMenu::aboutToShow, this, &TForm1::Options1Click);
  connect(generalSettingsAction_, &QAction::triggered, this, &TForm1::Generalsettings1Click);
  connect(calibrationAction_, &QAction::triggered, this, &TForm1::Calibration1Click);
  connect(ftpUploadAction_, &QAction::triggered, this, &TForm1::FTPupload1Click);
  connect(weatherUndergroundAction_, &QAction::triggered, this, &TForm1::WeatherUnderground1Click);
  connect(mqttAction_, &QAction::triggered, this, [this] { Mqtt1Click(); });
  connect(dutchAction_, &QAction::triggered, this, &TForm1::Nederlands1Click);
  connect(englishAction_, &QAction::triggered, this, &TForm1::Engels1Click);
  connect(eraseGraphsAction_, &QAction::triggered, this, &TForm1::EraseGraph1Click);
  connect(eraseListAction_, &QAction::triggered, this, &TForm1::EraseList1Click);
  connect(aboutAction_, &QAction::triggered, this, &TForm1::About1Click);
  connect(hardwareInformationAction_, &QAction::triggered, this, &TForm1::Hardwareinformation1Click);
}

void TForm1::BuildGraphPage() {
  graphPage_ = Named(new QWidget, "TabSheet1");
  pressureChart_ = charts::MakePressureChart(graphPage_);
  temperatureChart_ = charts::MakeTemperatureChart(graphPage_);
  pressureChart_->valueLabel()->setObjectName("Label1");
  temperatureChart_->valueLabel()->setObjectName("Label2");
  pressureChart_->trendArrow()->setObjectName("PressureArrow");
  temperatureChart_->trendArrow()->setObjectName("TemperatureArrow");
  pressureGraph_ = std::make_unique<ChartGraphTarget>(*pressureChart_);
  temperatureGraph_ = std::make_unique<ChartGraphTarget>(*temperatureChart_);
  // A double click undoes the user's zoom; the chart does that itself.
  pages_->addTab(graphPage_, "Graph");
}

void TForm1::BuildListPage() {
  listPage_ = Named(new QWidget, "TabSheet2");
  listView_ = Named(new QTableView(listPage_), "StringGrid1");
  listView_->setModel(list_);
  listView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  listView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  listView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  listView_->verticalHeader()->hide();
  listView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  listView_->verticalHeader()->setDefaultSectionSize(20);
  listView_->setFont(QFont("Courier New", 9));
  listView_->setWordWrap(false);
  const int widths[] = {60, 170, 170, 170};
  for (int column = 0; column < 4; ++column) listView_->setColumnWidth(column, widths[column]);
  auto* layout = new QVBoxLayout(listPage_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(listView_);

  listPopupMenu_ = Named(new QMenu(listView_), "PopupMenu1");
  stopScrollingAction_ = MenuItem(listPopupMenu_, "Pauze1", "Scrollen stoppen");
  autoscrollAction_ = MenuItem(listPopupMenu_, "Meten1", "Scrollen");
  auto* group = new QActionGroup(listPopupMenu_);
  for (QAction* a : {stopScrollingAction_, autoscrollAction_}) {
    a->setCheckable(true);
    group->addAction(a);
  }
  connect(stopScrollingAction_, &QAction::triggered, this, &TForm1::Pauze1Click);
  connect(autoscrollAction_, &QAction::triggered, this, &TForm1::Meten1Click);
  connect(list_, &MeasurementListModel::rowAppended, this, &TForm1::FollowNewListRow);
  listView_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(listView_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { listPopupMenu_->popup(listView_->viewport()->mapToGlobal(at)); });
  pages_->addTab(listPage_, "List");
}

void TForm1::BuildInstrumentsPage() {
  instrumentsPage_ = Named(new QWidget, "TabSheet3");
  barometer_ = instruments::MakePressureGauge(instrumentsPage_);
  roundThermometer_ = instruments::MakeTemperatureGauge(instrumentsPage_);
  verticalThermometer_ = instruments::MakeVerticalThermometer(instrumentsPage_);
  barometer_->setGeometry(0, 0, 290, 290);
  roundThermometer_->setGeometry(299, 0, 290, 290);
  verticalThermometer_->setGeometry(400, 0, 100, 290);

  auto makeSlider = [this](const char* name, int left) {
    auto* s = Named(new QSlider(Qt::Horizontal, instrumentsPage_), name);
    s->setGeometry(left, 328, 290, 17);
    s->setRange(75, 290);
    s->setSingleStep(10);
    s->setPageStep(10);
    s->setValue(75);
    s->setTracking(true);
    return s;
  };
  barometerSizeSlider_ = makeSlider("Slider1", 4);
  thermometerSizeSlider_ = makeSlider("Slider2", 304);
  auto makePanel = [this](const char* name, QRect r) {
    auto* p = Named(new QLabel(instrumentsPage_), name);
    p->setGeometry(r);
    p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    p->setAlignment(Qt::AlignCenter);
    p->hide();
    return p;
  };
  barometerSizeLabel_ = makePanel("Panel1", QRect(99, 304, 96, 17));
  thermometerSizeLabel_ = makePanel("Panel2", QRect(400, 304, 97, 17));
  roundThermometerButton_ = Named(new QRadioButton("Round Thermometer", instrumentsPage_), "RadioButton1");
  verticalThermometerButton_ = Named(new QRadioButton("Vertical Thermometer", instrumentsPage_), "RadioButton2");
  roundThermometerButton_->adjustSize();
  verticalThermometerButton_->adjustSize();
  // The design puts them side by side; our captions are wider, so the
  // second goes below the first.
  roundThermometerButton_->move(336, 348);
  verticalThermometerButton_->move(336, 348 + roundThermometerButton_->height() + 2);
  roundThermometerButton_->setChecked(true);

  connect(barometerSizeSlider_, &QSlider::valueChanged, this, &TForm1::Slider1Change);
  connect(thermometerSizeSlider_, &QSlider::valueChanged, this, &TForm1::Slider2Change);
  connect(barometerSizeSlider_, &QSlider::sliderPressed, barometerSizeLabel_, &QWidget::show);
  connect(barometerSizeSlider_, &QSlider::sliderReleased, barometerSizeLabel_, &QWidget::hide);
  connect(thermometerSizeSlider_, &QSlider::sliderPressed, thermometerSizeLabel_, &QWidget::show);
  connect(thermometerSizeSlider_, &QSlider::sliderReleased, thermometerSizeLabel_, &QWidget::hide);
  connect(roundThermometerButton_, &QRadioButton::clicked, this, &TForm1::RadioButton1Click);
  connect(verticalThermometerButton_, &QRadioButton::clicked, this, &TForm1::RadioButton2Click);
  pages_->addTab(instrumentsPage_, "Instruments");
}

void TForm1::AttachWindows(publish::TForm2* form2, TForm3* form3, settings::TForm4* form4,
                           publish::TfWunder* wunder) {
  form2_ = form2;
  form3_ = form3;
  form4_ = form4;
  wunder_ = wunder;
}

QString TForm1::DayText() const { return measurement::MakeDayText(cycle_.Day()); }

void TForm1::LoadControls() {
  const settings::StationSettings v = settings_.Values();  // a copy: filling a control changes the model
  language::SetCurrentLanguage(v.language);
  barometerSizeSlider_->setValue(v.pressureImageSize);
  thermometerSizeSlider_->setValue(v.temperatureImageSize);
  (v.verticalThermometer ? verticalThermometerButton_ : roundThermometerButton_)->setChecked(true);
}

void TForm1::LoadSettings() {
  settings_.LoadFile(settingsFolder_ + QString::fromUtf16(settings::kSettingsFileName));
}

bool TForm1::SaveSettings(QString* failedPath) {
  // The language is a program-wide value; the model takes it as it stands.
  settings_.Set(&settings::StationSettings::language, language::CurrentLanguage());
  const QString path = settingsFolder_ + QString::fromUtf16(settings::kSettingsFileName);
  if (settings_.SaveFile(path)) return true;
  if (failedPath) *failedPath = path;
  return false;
}

// ---- start-up ----------------------------------------------------------------

void TForm1::FormCreate() {
  sensor_.SetOffsets({0.0, 0.0});
  settingsFolder_ = platform::SettingsFolder();
  dataFolder_ = platform::DataFolder();
  journal_ = std::make_unique<journal::DayJournal>(journal::DefaultJournalFolder());
  OpenSensorAndArmTimer();
}

void TForm1::OpenSensorAndArmTimer() {
  sensor_.FindAndOpen();
  sensor_.ReadSensorOffsets();
  sensor_.ReadSensorCoefficients([this] {
    cycle_.History().Clear();
    ArmTimer1();
  });
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // Run once the window is on the screen, so the warning has its owner there.
  QTimer::singleShot(0, this, &TForm1::FormShow);
}

void TForm1::FormShow() {
  CreateUsbWatcher();
  // The day first: the no-sensor warning below runs its own event loop, and
  // a close handled there (SIGTERM) saves the day's files under this name.
  cycle_.SetDay(seams_.windows.Today());
  LoadSettings();
  settingsLoaded_ = true;
  ApplyLanguage();
  if (!sensor_.IsOpen() && sensor_.Path().empty()) {
    seams_.windows.Ask().messageBox(this, Tr(TextId::TForm1_NoSensorMessage),
                                   Tr(TextId::TForm1_NoSensorCaption), platform::MessageIcon::Warning);
  }
  roundThermometer_->setVisible(roundThermometerButton_->isChecked());
  verticalThermometer_->setVisible(!roundThermometerButton_->isChecked());
  Slider1Change();
  Slider2Change();
  if (const auto first = sensor_.ReadAveraged(settings_.Values().averaging)) {
    ShowOnInstruments(first->pressure + sensor_.Offsets().pressure,
                      first->temperature + sensor_.Offsets().temperature);
  }
  if (form4_) {
    form4_->CheckBox6Click();
    form4_->CheckBox7Click();
  }
  autoscrollAction_->setChecked(true);
  RecoverJournals(seams_.windows.Today());
}

void TForm1::RecoverJournals(const QDate& today) {
  const auto todays = journal::RecoverJournals(
      *journal_, today, [this](const QDate& d, const auto& entries) { return WriteJournalledDay(d, entries); },
      journal::StderrLog());
  PrepareGraphs();
  record_.Clear();
  RestoreRecord(todays);
}

// The day goes through the record (and so the graphs and the list) on its way
// to its files, so they look as if that day had been closed at midnight.
bool TForm1::WriteJournalledDay(const QDate& day, const std::vector<journal::JournalEntry>& entries) {
  PrepareGraphsFor(day);
  record_.Clear();
  RestoreRecord(entries);
  return WriteDayFiles(day);
}

void TForm1::RestoreRecord(const std::vector<journal::JournalEntry>& entries) {
  if (entries.empty()) return;
  {
    // The automatic scale once at the end, not once per point.
    restoring_ = true;
    const auto done = qScopeGuard([this] { restoring_ = false; });
    for (const journal::JournalEntry& e : entries) {
      record_.Add(e);
    }
  }
  const settings::StationSettings& v = settings_.Values();
  if (v.pressureAutoScale) pressureGraph_->applyAutomaticScale();
  if (v.temperatureAutoScale) temperatureGraph_->applyAutomaticScale();
  if (list_->rowCount() > 0) FollowNewListRow(list_->rowCount() - 1);
  cycle_.RestoreTrendReferences(entries.back().pressure, entries.back().temperature);
}

bool TForm1::WriteDayFiles(const QDate& day) {
  return station::WriteDayFiles(*pressureChart_, *temperatureChart_, *list_, dataFolder_, day, SaveFormat());
}

// ---- closing -------------------------------------------------------------------

void TForm1::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

bool TForm1::FormCloseQuery() {
  // Today's journal stays: a start later today carries on from it.
  WriteDayFiles(cycle_.Day());
  QString failedPath;
  // Settings never read are not written: that would put the controls'
  // built-in values over the user's file.
  if (settingsLoaded_ && !SaveSettings(&failedPath)) {
    seams_.windows.Ask().messageBox(this, Tr(TextId::TForm1_CannotWriteSettingsMessage).arg(failedPath),
                                   Tr(TextId::TForm1_CannotWriteCaption), platform::MessageIcon::Error);
    return false;
  }
  return true;
}

bool TForm1::CloseForSignal(QString* failedPath) {
  // Today's journal stays, as at any close.
  WriteDayFiles(cycle_.Day());
  const bool saved = !settingsLoaded_ || SaveSettings(failedPath);
  FormClose();
  hide();
  return saved;
}

void TForm1::FormClose() {
  usbWatcher_.reset();
  tickTimer_->stop();
  sensor_.Close();
}

void TForm1::Exit1Click() { close(); }

void TForm1::About1Click() {
  const QString text = QStringLiteral(
                           "<p><b>Quendal</b> %1</p>"
                           "<p>Kestrova weather station for the USB barometric sensor.</p>"
                           "<p>Copyright &copy; the Kestrova developers. All rights reserved.</p>")
                           .arg(QApplication::applicationVersion());
  seams_.windows.Ask().about(this, aboutAction_->text().remove('&').remove("..."), text);
}

void TForm1::Files1Click() {
  if (QFileInfo(dataFolder_).isDir()) platform::OpenFolder(dataFolder_);
}

// ---- the tick ------------------------------------------------------------------

void TForm1::Timer1Timer() {
  const QDateTime now = seams_.windows.Now();
  tickTimer_->stop();
  // Fired inside a wait of another exchange with the sensor (the first
  // reading at start-up, calibration): this second's tick comes once that
  // exchange is over.
  if (sensor_.Busy()) {
    tickTimer_->start(10);
    return;
  }
  // Re-armed on every path, also when something in the tick fails.
  const auto rearm = qScopeGuard([this] { ArmTimer1(); });
  // A tick in a second that was handled already does nothing.
  if (tickClock_.Claim(now)) cycle_.Tick(now);
}

void TForm1::ArmTimer1() { tickTimer_->start(tickClock_.DelayToNextTick(seams_.windows.Now())); }

CycleSettings TForm1::Settings() {
  const settings::StationSettings& v = settings_.Values();
  return {v.measurementInterval, v.averaging, v.smoothing, v.ftpUploadInterval, v.wuUploadInterval};
}

std::optional<SensorReading> TForm1::ReadAveraged(int count) {
  auto reading = sensor_.ReadAveraged(count);
  // A sensor that went away without a removal notice fails every reading:
  // after a few, close it and search again (the timer keeps running).
  if (failedMeasurements_.Record(reading.has_value())) OpenSensorAndArmTimer();
  return reading;
}

SensorOffsets TForm1::Offsets() { return sensor_.Offsets(); }

void TForm1::SaveDay(const QDate& day) {
  if (WriteDayFiles(day)) {
    journal_->Retire(day);
  } else {
    journal::StderrLog()("the journal of " + day.toString(Qt::ISODate) +
                         " is kept; its day files are tried again at the next start and at midnight");
  }
  // Earlier days whose files could not be written before: another try. The
  // graphs and the list are prepared for the new day right after this.
  journal::RecoverJournals(
      *journal_, day, [this](const QDate& d, const auto& entries) { return WriteJournalledDay(d, entries); },
      journal::StderrLog());
}

// The day change empties the list; its journal is the cycle's business.
void TForm1::ClearList() { record_.Clear(); }

void TForm1::ShowOnInstruments(double pressure, double temperature) {
  barometer_->setValue(pressure);
  barometer_->setCaption(instruments::PressureText(pressure));
  roundThermometer_->setValue(temperature);
  roundThermometer_->setCaption(instruments::TemperatureText(temperature));
  verticalThermometer_->setValue(temperature);
  verticalThermometer_->setLiquidColor(instruments::LiquidColorFor(temperature));
}

void TForm1::ShowMeasurement(const Measurement& m) {
  // On the disk first: whatever happens next, this measurement is kept.
  journal_->Append(cycle_.Day(), m);
  ShowOnInstruments(m.pressure, m.temperature);
  record_.Add(m);
  // New measurements only; a restored day is not published again.
  MeasurementShown(m);
}

void TForm1::ShowRecorded(const Measurement& m) {
  const settings::StationSettings& v = settings_.Values();
  if (wunder_) wunder_->ShowValues(publish::WeatherValuesOf(m.pressure, m.temperature));
  pressureChart_->addPoint(m.time, m.pressure, settings::ColorFromValue(v.pressureGraphColor));
  if (v.pressureAutoScale && !restoring_) pressureGraph_->applyAutomaticScale();
  temperatureChart_->addPoint(m.time, m.temperature, settings::ColorFromValue(v.temperatureGraphColor));
  if (v.temperatureAutoScale && !restoring_) temperatureGraph_->applyAutomaticScale();
  charts::ShowPressureValue(*pressureChart_, m.pressure);
  charts::ShowTemperatureValue(*temperatureChart_, m.temperature);
  charts::ShowTrend(*pressureChart_, m.pressureTrend);
  charts::ShowTrend(*temperatureChart_, m.temperatureTrend);
}

void TForm1::UploadPictures() {
  // The previous run still goes: this due moment is skipped (the FTP window
  // says so), so there is nothing to draw.
  if (form2_ && form2_->TransferRunning()) return UploadFiles({}, {}, {}, {});
  // The previous moment's pictures are still being written (a disk that
  // hangs): they are sent when done, and this moment has nothing to add.
  if (uploadCopies_.Running()) return;
  const QString folder = platform::TempFolder();
  if (folder.isEmpty()) return;
  const settings::StationSettings& v = settings_.Values();
  // The pictures are drawn here, as the windows show them at this moment;
  // PNG encoding and writing take longer than the window may stand still
  // and go to a thread of their own.
  QWidget& shownThermometer = !v.verticalThermometer ? static_cast<QWidget&>(*roundThermometer_)
                                                        : static_cast<QWidget&>(*verticalThermometer_);
  const UploadPictureSet pictures =
      DrawUploadPictures(*pressureChart_, *temperatureChart_, *barometer_, shownThermometer, v, folder);
  uploadCopies_.Start([pictures](const publish::BackgroundRun::Context&) { WriteUploadPictures(pictures); },
                      [this, pictures] {
                        UploadFiles(pictures[0].path, pictures[1].path, pictures[2].path, pictures[3].path);
                      });
}

void TForm1::SendObservation() {
  if (!wunder_) return;
  const std::optional<Measurement>& latest = record_.Latest();
  wunder_->SendObservation(latest ? publish::WeatherValuesOf(latest->pressure, latest->temperature)
                                  : publish::WeatherValues{});
}

// ---- graphs --------------------------------------------------------------------

void TForm1::PrepareGraphs() { PrepareGraphsFor(seams_.windows.Today()); }

void TForm1::PrepareGraphsFor(const QDate& day) {
  const settings::StationSettings& v = settings_.Values();
  const charts::GraphLimits pressure{v.pressureDateText, v.pressureScaleMin, v.pressureScaleMax};
  const charts::GraphLimits temperature{v.temperatureDateText, v.temperatureScaleMin, v.temperatureScaleMax};
  charts::PrepareGraphs(*pressureChart_, pressure, *temperatureChart_, temperature, day);
  cycle_.MarkGraphsPrepared();
}

void TForm1::ReportWriteFailure(const QString& path) {
  seams_.windows.Ask().messageBox(this, Tr(TextId::TForm1_CannotWriteMessage).arg(QDir::toNativeSeparators(path)),
                                 Tr(TextId::TForm1_CannotWriteCaption), platform::MessageIcon::Error);
}

void TForm1::SaveGraph1Click() {
  const QString day = measurement::MakeDayText(seams_.windows.Today());
  for (auto [chart, prefix] : {std::pair{pressureChart_, "P_"}, std::pair{temperatureChart_, "T_"}}) {
    const QString path = dataFolder_ + prefix + day + ".png";
    if (QDir::isRelativePath(path) || !charts::SaveChartPng(*chart, path)) {
      ReportWriteFailure(path);
      return;
    }
  }
}

void TForm1::SaveGraphAs(charts::StationChart& chart, int titleId) {
  platform::SaveFileRequest request;
  request.title = Tr(static_cast<TextId>(titleId));
  request.filter = Tr(TextId::TForm1_PngFilter);
  request.defaultExtension = "png";
  const QString startFolder = settings_.Values().pngSaveDir;
  if (QFileInfo(startFolder).isDir()) request.folder = startFolder;
  const QString chosen = seams_.windows.Ask().saveFileName(this, request);
  if (chosen.isEmpty()) return;
  settings_.Set(&settings::StationSettings::pngSaveDir, QFileInfo(chosen).absolutePath() + "/");
  if (!charts::SaveChartPng(chart, chosen)) ReportWriteFailure(chosen);
}

void TForm1::SavePressureGraphas1Click() {
  SaveGraphAs(*pressureChart_, static_cast<int>(TextId::TForm1_SavePressureGraphTitle));
}

void TForm1::SaveTemperatureGraphas1Click() {
  SaveGraphAs(*temperatureChart_, static_cast<int>(TextId::TForm1_SaveTemperatureGraphTitle));
}

void TForm1::EraseGraph1Click() { PrepareGraphs(); }

// ---- list ----------------------------------------------------------------------

int TForm1::SaveFormat() const { return settings_.Values().saveFormat; }

bool TForm1::SaveListToFile(const QString& pathWithoutExtension) {
  return SaveListAs(*list_, pathWithoutExtension, SaveFormat());
}

// Named after today, like Save Graphs; after a missed day change DayText
// still names the day before.
void TForm1::SaveList1Click() { SaveListToFile(dataFolder_ + measurement::MakeDayText(seams_.windows.Today())); }

void TForm1::SaveListas1Click() {
  const ListSaveDialogTexts texts = ListSaveDialogTextsFor(language::CurrentLanguage(), SaveFormat());
  platform::SaveFileRequest request;
  request.title = texts.title;
  if (texts.hasFormat) {
    request.filter = texts.filter;
    request.defaultExtension = texts.defaultExtension;
  }
  request.folder = ListSaveDialogStartFolder(settings_.Values().listSaveDir);
  const QString chosen = seams_.windows.Ask().saveFileName(this, request);
  if (chosen.isEmpty()) return;
  settings_.Set(&settings::StationSettings::listSaveDir, ListSaveDirFromFileName(chosen));
  station::SaveListToFile(list_->Rows(), chosen, SaveFormat());
}

void TForm1::FollowNewListRow(int row) {
  // "Autoscroll": the new row becomes the current row, selected and in view.
  // A restored day scrolls once, to its last row.
  if (!autoscrollAction_->isChecked() || restoring_) return;
  const QModelIndex index = list_->index(row, 0);
  listView_->setCurrentIndex(index);
  listView_->scrollTo(index);  // also while the List page is not shown
}

// The list empties; the day record, and the graphs that follow it, keep the
// day. A list the user cleared is not brought back by the next start: the
// journal starts anew.
void TForm1::EraseList1Click() {
  list_->EraseList();
  journal_->StartAnew(cycle_.Day());
}

void TForm1::Pauze1Click() { stopScrollingAction_->setChecked(true); }
void TForm1::Meten1Click() { autoscrollAction_->setChecked(true); }

// ---- instruments ---------------------------------------------------------------

int TForm1::InstrumentsPageWidth() const {
  // All pages share the page control's area; a page not shown yet may not
  // have been given its size.
  const QWidget* area = instrumentsPage_->parentWidget();
  return area ? area->width() : instrumentsPage_->width();
}

void TForm1::Slider1Change() {
  const auto place =
      instruments::PlaceBarometer(barometerSizeSlider_->value(), InstrumentsPageWidth(), language::CurrentLanguage());
  barometerSizeLabel_->setText(place.sizeCaption);
  barometer_->setGeometry(place.geometry);
  instrumentsPage_->update();
}

void TForm1::Slider2Change() {
  const auto style = roundThermometer_->isVisibleTo(instrumentsPage_) ? instruments::ThermometerStyle::Round
                                                          : instruments::ThermometerStyle::Vertical;
  const auto place =
      instruments::PlaceThermometer(thermometerSizeSlider_->value(), InstrumentsPageWidth(), style, language::CurrentLanguage());
  thermometerSizeLabel_->setText(place.sizeCaption);
  (style == instruments::ThermometerStyle::Round ? static_cast<QWidget*>(roundThermometer_)
                                                 : static_cast<QWidget*>(verticalThermometer_))
      ->setGeometry(place.geometry);
  instrumentsPage_->update();
}

void TForm1::RadioButton1Click() {
  verticalThermometer_->hide();
  roundThermometer_->show();
  Slider2Change();
}

void TForm1::RadioButton2Click() {
  roundThermometer_->hide();
  verticalThermometer_->show();
  Slider2Change();
}

// ---- other windows and language ------------------------------------------------

void TForm1::Generalsettings1Click() {
  if (!form4_) return;
  form4_->exec();
  form4_->ApplyFixedLimits();
}

void TForm1::Options1Click() {
  const bool dutch = language::CurrentLanguage() == language::kDutchName;
  dutchAction_->setChecked(dutch);
  englishAction_->setChecked(!dutch);
}

void TForm1::ApplyLanguage() {
  QWidget* windows[] = {this, form2_, form3_, form4_, wunder_, mqttWindow_};
  language::ApplyLanguage(language::CurrentLanguage(), [&](const QString& name, language::Language lang) {
    for (QWidget* w : windows) {
      if (w && w->objectName() == name) language::ApplyWindowTexts(w, name, lang);
    }
  });
  Slider1Change();
  Slider2Change();
}

void TForm1::Nederlands1Click() {
  settings_.Set(&settings::StationSettings::language, language::kDutchName.toString());
  language::SetCurrentLanguage(language::kDutchName.toString());
  ApplyLanguage();
}

void TForm1::Engels1Click() {
  settings_.Set(&settings::StationSettings::language, language::kEnglishName.toString());
  language::SetCurrentLanguage(language::kEnglishName.toString());
  ApplyLanguage();
}

void TForm1::Calibration1Click() {
  const bool wasRunning = tickTimer_->isActive();
  tickTimer_->stop();
  // The timer gets its earlier state back on every path.
  const auto restore = qScopeGuard([this, wasRunning] {
    if (wasRunning) ArmTimer1();
  });
  if (!sensor_.IsOpen()) {
    seams_.windows.Ask().messageBox(this, Tr(TextId::TForm1_CannotCalibrateMessage),
                                   Tr(TextId::TForm1_NoSensorConnectedCaption), platform::MessageIcon::Error);
    return;
  }
  if (!form3_) return;
  form3_->ShowOffsets(sensor_.Offsets().pressure, sensor_.Offsets().temperature);
  const auto shownPressure = form3_->PressureOffset();
  const auto shownTemperature = form3_->TemperatureOffset();
  form3_->exec();
  const auto pressure = form3_->PressureOffset();
  const auto temperature = form3_->TemperatureOffset();
  if (pressure == shownPressure && temperature == shownTemperature) return;
  // A text that is no number is refused like a value out of range.
  if (!pressure || !temperature || !sensor::OffsetInRange(*pressure) || !sensor::OffsetInRange(*temperature)) {
    seams_.windows.Ask().messageBox(this, Tr(TextId::TForm1_OffsetRangeMessage),
                                   Tr(TextId::TForm1_OffsetRangeCaption), platform::MessageIcon::Error);
    return;
  }
  sensor_.WriteOffsets(*pressure, *temperature);
}

void TForm1::FTPupload1Click() {
  if (form2_) form2_->exec();
}

void TForm1::WeatherUnderground1Click() {
  if (wunder_) wunder_->exec();
}

QString TForm1::SensorSerialNumber() const {
  std::string serial;
  if (sensor_.IsOpen()) sensor::GetHidSerialNumberString(sensor_.Hid(), sensor_.Path(), serial);
  return QString::fromStdString(serial);
}

void TForm1::Hardwareinformation1Click() {
  if (!sensor_.IsOpen()) {
    seams_.windows.Ask().messageBox(this, Tr(TextId::TForm1_NoInformationMessage),
                                   Tr(TextId::TForm1_NoSensorConnectedCaption), platform::MessageIcon::Error);
    return;
  }
  const std::string& path = sensor_.Path();
  const std::uint16_t version = sensor::GetHidVersionNumber(sensor_.Hid(), path);
  std::string product, manufacturer, serial;
  sensor::GetHidProductString(sensor_.Hid(), path, product);
  sensor::GetHidManufacturerString(sensor_.Hid(), path, manufacturer);
  sensor::GetHidSerialNumberString(sensor_.Hid(), path, serial);
  const QString text = DeviceInfoText(QString::fromStdString(product), version, QString::fromStdString(manufacturer),
                                      QString::fromStdString(serial), language::LanguageOf(language::CurrentLanguage()));
  seams_.windows.Ask().messageBox(this, text, Tr(TextId::TForm1_DeviceInfoCaption),
                                 platform::MessageIcon::Information);
}

// ---- plugging ------------------------------------------------------------------

void TForm1::UsbArrival(std::uint16_t vendorId, std::uint16_t productId) {
  if (!sensor::IsSensorIds(vendorId, productId)) return;
  OpenSensorAndArmTimer();
  if (sensor_.IsOpen()) ArmTimer1();
}

void TForm1::UsbRemoval(std::uint16_t vendorId, std::uint16_t productId) {
  if (!sensor::IsSensorIds(vendorId, productId)) return;
  tickTimer_->stop();
  sensor_.Close();
}

}  // namespace kestrova::station
