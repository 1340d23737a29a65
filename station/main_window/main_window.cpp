#include "main_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenuBar>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "angular_gauge.h"
#include "calibration_window.h"
#include "chart_graph_target.h"
#include "clock.h"
#include "day_journal.h"
#include "device_info.h"
#include "dialogs.h"
#include "folders.h"
#include "ftp_window.h"
#include "general_settings_window.h"
#include "chart_picture.h"
#include "graph_color.h"
#include "graph_setup.h"
#include "hid_unit.h"
#include "instrument_layout.h"
#include "instrument_picture.h"
#include "instrument_texts.h"
#include "journal_recovery.h"
#include "language.h"
#include "list_cells.h"
#include "list_files.h"
#include "list_model.h"
#include "offset_code.h"
#include "station_chart.h"
#include "thermometer_widget.h"
#include "usb_watcher.h"
#include "window_texts.h"
#include "window_parts.h"
#include "wunder_window.h"

namespace kestrova::station {

using language::TextId;
using language::Tr;

namespace {

using widgets::Named;

QAction* MenuItem(QMenu* menu, const char* name, const QString& text) {
  auto* a = Named(new QAction(text, menu), name);
  menu->addAction(a);
  return a;
}

journal::EntryTrend JournalTrend(Trend t) {
  switch (t) {
    case Trend::Up: return journal::EntryTrend::Up;
    case Trend::Down: return journal::EntryTrend::Down;
    case Trend::Right: break;
  }
  return journal::EntryTrend::Right;
}

Trend RecordTrend(journal::EntryTrend t) {
  switch (t) {
    case journal::EntryTrend::Up: return Trend::Up;
    case journal::EntryTrend::Down: return Trend::Down;
    case journal::EntryTrend::Right: break;
  }
  return Trend::Right;
}


}  // namespace

TForm1::TForm1(settings::SettingsModel& settings, StationSeams seams, QWidget* parent)
    : QMainWindow(parent), settings_(settings), seams_(std::move(seams)) {
  setObjectName("TForm1");
  setWindowTitle("Quendal");
  list_ = new MeasurementListModel(record_, this);
  BuildMenus();
  PageControl1 = Named(new QTabWidget(this), "PageControl1");
  BuildGraphPage();
  BuildListPage();
  BuildInstrumentsPage();
  setCentralWidget(PageControl1);
  setFixedSize(607, 627 + menuBar()->sizeHint().height());
  setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);

  Timer1 = Named(new QTimer(this), "Timer1");
  // Every tick arms the next one for just after the next wall-clock second
  // begins (ArmTimer1); a coarse timer would drift against the wall clock.
  Timer1->setSingleShot(true);
  Timer1->setTimerType(Qt::PreciseTimer);
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

  using S = settings::StationSettings;
  connect(Slider1, &QSlider::valueChanged, &settings_, [this](int v) { settings_.Set(&S::pressureImageSize, v); });
  connect(Slider2, &QSlider::valueChanged, &settings_,
          [this](int v) { settings_.Set(&S::temperatureImageSize, v); });
  connect(RadioButton2, &QRadioButton::toggled, &settings_,
          [this](bool on) { settings_.Set(&S::verticalThermometer, on); });
  connect(&settings_, &settings::SettingsModel::loaded, this, &TForm1::LoadControls);
  connect(&record_, &DayRecord::added, this, &TForm1::ShowRecorded);

  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::CreateUsbWatcher() {
  UsbWatcher = std::make_unique<platform::TUsbClass>();
  // The sensor needs a moment after it appears before it answers; the
  // search waits a second without holding up the window.
  UsbWatcher->OnUsbArrival = [this](platform::TUsbClass*, std::uint16_t vendorId, std::uint16_t productId) {
    QTimer::singleShot(1000, this, [this, vendorId, productId] { UsbArrival(vendorId, productId); });
  };
  UsbWatcher->OnUsbRemoval = [this](platform::TUsbClass*, std::uint16_t vendorId, std::uint16_t productId) {
    UsbRemoval(vendorId, productId);
  };
}

void TForm1::BuildMenus() {
  Fi1 = Named(menuBar()->addMenu("&File"), "Fi1");
  SaveGraph1 = MenuItem(Fi1, "SaveGraph1", "Save Graphs");
  SavePressureGraphas1 = MenuItem(Fi1, "SavePressureGraphas1", "Save Pressure Graph as...");
  SaveTemperatureGraphas1 = MenuItem(Fi1, "SaveTemperatureGraphas1", "Save Temperature Graph as...");
  SaveList1 = MenuItem(Fi1, "SaveList1", "Save List");
  SaveListas1 = MenuItem(Fi1, "SaveListas1", "Save List as...");
  Fi1->addSeparator();
  Files1 = MenuItem(Fi1, "Files1", "Files...");
  Fi1->addSeparator();
  Exit1 = MenuItem(Fi1, "Exit1", "Exit");

  Options1 = Named(menuBar()->addMenu("&Options"), "Options1");
  Generalsettings1 = MenuItem(Options1, "Generalsettings1", "General settings...");
  Calibration1 = MenuItem(Options1, "Calibration1", "Calibration...");
  FTPupload1 = MenuItem(Options1, "FTPupload1", "FTP upload...");
  WeatherUnderground1 = MenuItem(Options1, "WeatherUnderground1", "Weather Underground...");
  Mqtt1 = MenuItem(Options1, "Mqtt1", "MQTT...");
  Options1->addSeparator();
  Taal1 = Named(Options1->addMenu("Taal"), "Taal1");
  Nederlands1 = MenuItem(Taal1, "Nederlands1", "Nederlands");
  Engels1 = MenuItem(Taal1, "Engels1", "Engels");
  auto* languages = new QActionGroup(this);
  for (QAction* a : {Nederlands1, Engels1}) {
    a->setCheckable(true);
    languages->addAction(a);
  }
  Options1->addSeparator();
  EraseGraph1 = MenuItem(Options1, "EraseGraph1", "Clear Graph");
  EraseList1 = MenuItem(Options1, "EraseList1", "Clear List");

  Help1 = Named(menuBar()->addMenu("&Help"), "Help1");
  About1 = MenuItem(Help1, "About1", "About...");
  Hardwareinformation1 = MenuItem(Help1, "Hardwareinformation1", "Hardware information...");

  connect(SaveGraph1, &QAction::triggered, this, &TForm1::SaveGraph1Click);
  connect(SavePressureGraphas1, &QAction::triggered, this, &TForm1::SavePressureGraphas1Click);
  connect(SaveTemperatureGraphas1, &QAction::triggered, this, &TForm1::SaveTemperatureGraphas1Click);
  connect(SaveList1, &QAction::triggered, this, &TForm1::SaveList1Click);
  connect(SaveListas1, &QAction::triggered, this, &TForm1::SaveListas1Click);
  connect(Files1, &QAction::triggered, this, &TForm1::Files1Click);
  connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
  connect(Options1, &QMenu::aboutToShow, this, &TForm1::Options1Click);
  connect(Generalsettings1, &QAction::triggered, this, &TForm1::Generalsettings1Click);
  connect(Calibration1, &QAction::triggered, this, &TForm1::Calibration1Click);
  connect(FTPupload1, &QAction::triggered, this, &TForm1::FTPupload1Click);
  connect(WeatherUnderground1, &QAction::triggered, this, &TForm1::WeatherUnderground1Click);
  connect(Mqtt1, &QAction::triggered, this, [this] { Mqtt1Click(); });
  connect(Nederlands1, &QAction::triggered, this, &TForm1::Nederlands1Click);
  connect(Engels1, &QAction::triggered, this, &TForm1::Engels1Click);
  connect(EraseGraph1, &QAction::triggered, this, &TForm1::EraseGraph1Click);
  connect(EraseList1, &QAction::triggered, this, &TForm1::EraseList1Click);
  connect(About1, &QAction::triggered, this, &TForm1::About1Click);
  connect(Hardwareinformation1, &QAction::triggered, this, &TForm1::Hardwareinformation1Click);
}

void TForm1::BuildGraphPage() {
  TabSheet1 = Named(new QWidget, "TabSheet1");
  Chart1 = charts::MakePressureChart(TabSheet1);
  Chart2 = charts::MakeTemperatureChart(TabSheet1);
  Chart1->valueLabel()->setObjectName("Label1");
  Chart2->valueLabel()->setObjectName("Label2");
  Chart1->trendArrow()->setObjectName("PressureArrow");
  Chart2->trendArrow()->setObjectName("TemperatureArrow");
  pressureGraph_ = std::make_unique<ChartGraphTarget>(*Chart1);
  temperatureGraph_ = std::make_unique<ChartGraphTarget>(*Chart2);
  // A double click undoes the user's zoom; the chart does that itself.
  PageControl1->addTab(TabSheet1, "Graph");
}

void TForm1::BuildListPage() {
  TabSheet2 = Named(new QWidget, "TabSheet2");
  StringGrid1 = Named(new QTableView(TabSheet2), "StringGrid1");
  StringGrid1->setModel(list_);
  StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->verticalHeader()->hide();
  StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  StringGrid1->verticalHeader()->setDefaultSectionSize(20);
  StringGrid1->setFont(QFont("Courier New", 9));
  StringGrid1->setWordWrap(false);
  const int widths[] = {60, 170, 170, 170};
  for (int column = 0; column < 4; ++column) StringGrid1->setColumnWidth(column, widths[column]);
  auto* layout = new QVBoxLayout(TabSheet2);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(StringGrid1);

  PopupMenu1 = Named(new QMenu(StringGrid1), "PopupMenu1");
  Pauze1 = MenuItem(PopupMenu1, "Pauze1", "Scrollen stoppen");
  Meten1 = MenuItem(PopupMenu1, "Meten1", "Scrollen");
  auto* group = new QActionGroup(PopupMenu1);
  for (QAction* a : {Pauze1, Meten1}) {
    a->setCheckable(true);
    group->addAction(a);
  }
  connect(Pauze1, &QAction::triggered, this, &TForm1::Pauze1Click);
  connect(Meten1, &QAction::triggered, this, &TForm1::Meten1Click);
  connect(list_, &MeasurementListModel::rowAppended, this, &TForm1::FollowNewListRow);
  StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(StringGrid1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(at)); });
  PageControl1->addTab(TabSheet2, "List");
}

void TForm1::BuildInstrumentsPage() {
  TabSheet3 = Named(new QWidget, "TabSheet3");
  Pressure = instruments::MakePressureGauge(TabSheet3);
  Temperature = instruments::MakeTemperatureGauge(TabSheet3);
  Temperature1 = instruments::MakeVerticalThermometer(TabSheet3);
  Pressure->setGeometry(0, 0, 290, 290);
  Temperature->setGeometry(299, 0, 290, 290);
  Temperature1->setGeometry(400, 0, 100, 290);

  auto makeSlider = [this](const char* name, int left) {
    auto* s = Named(new QSlider(Qt::Horizontal, TabSheet3), name);
    s->setGeometry(left, 328, 290, 17);
    s->setRange(75, 290);
    s->setSingleStep(10);
    s->setPageStep(10);
    s->setValue(75);
    s->setTracking(true);
    return s;
  };
  Slider1 = makeSlider("Slider1", 4);
  Slider2 = makeSlider("Slider2", 304);
  auto makePanel = [this](const char* name, QRect r) {
    auto* p = Named(new QLabel(TabSheet3), name);
    p->setGeometry(r);
    p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    p->setAlignment(Qt::AlignCenter);
    p->hide();
    return p;
  };
  Panel1 = makePanel("Panel1", QRect(99, 304, 96, 17));
  Panel2 = makePanel("Panel2", QRect(400, 304, 97, 17));
  RadioButton1 = Named(new QRadioButton("Round Thermometer", TabSheet3), "RadioButton1");
  RadioButton2 = Named(new QRadioButton("Vertical Thermometer", TabSheet3), "RadioButton2");
  RadioButton1->adjustSize();
  RadioButton2->adjustSize();
  // The design puts them side by side; our captions are wider, so the
  // second goes below the first.
  RadioButton1->move(336, 348);
  RadioButton2->move(336, 348 + RadioButton1->height() + 2);
  RadioButton1->setChecked(true);

  connect(Slider1, &QSlider::valueChanged, this, &TForm1::Slider1Change);
  connect(Slider2, &QSlider::valueChanged, this, &TForm1::Slider2Change);
  connect(Slider1, &QSlider::sliderPressed, Panel1, &QWidget::show);
  connect(Slider1, &QSlider::sliderReleased, Panel1, &QWidget::hide);
  connect(Slider2, &QSlider::sliderPressed, Panel2, &QWidget::show);
  connect(Slider2, &QSlider::sliderReleased, Panel2, &QWidget::hide);
  connect(RadioButton1, &QRadioButton::clicked, this, &TForm1::RadioButton1Click);
  connect(RadioButton2, &QRadioButton::clicked, this, &TForm1::RadioButton2Click);
  PageControl1->addTab(TabSheet3, "Instruments");
}

void TForm1::AttachWindows(publish::TForm2* form2, TForm3* form3, settings::TForm4* form4,
                           publish::TfWunder* wunder) {
  form2_ = form2;
  form3_ = form3;
  form4_ = form4;
  wunder_ = wunder;
}

QString TForm1::DayText() const { return MakeDayText(cycle_.Day()); }

void TForm1::LoadControls() {
  const settings::StationSettings v = settings_.Values();  // a copy: filling a control changes the model
  language::SetCurrentLanguage(v.language);
  Slider1->setValue(v.pressureImageSize);
  Slider2->setValue(v.temperatureImageSize);
  (v.verticalThermometer ? RadioButton2 : RadioButton1)->setChecked(true);
}

void TForm1::LoadSettings() {
  settings_.LoadFile(SettingsFolder + QString::fromUtf16(settings::kSettingsFileName));
}

bool TForm1::SaveSettings(QString* failedPath) {
  // The language is a program-wide value; the model takes it as it stands.
  settings_.Set(&settings::StationSettings::language, language::CurrentLanguage());
  const QString path = SettingsFolder + QString::fromUtf16(settings::kSettingsFileName);
  if (settings_.SaveFile(path)) return true;
  if (failedPath) *failedPath = path;
  return false;
}

// ---- start-up ----------------------------------------------------------------

void TForm1::FormCreate() {
  sensor_.SetOffsets({0.0, 0.0});
  SettingsFolder = platform::SettingsFolder();
  DataFolder = platform::DataFolder();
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
  Temperature->setVisible(RadioButton1->isChecked());
  Temperature1->setVisible(!RadioButton1->isChecked());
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
  Meten1->setChecked(true);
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
      record_.Add({e.time, TimeText(e.time.time()), e.pressure, e.temperature, RecordTrend(e.pressureTrend),
                   RecordTrend(e.temperatureTrend)});
    }
  }
  const settings::StationSettings& v = settings_.Values();
  if (v.pressureAutoScale) pressureGraph_->applyAutomaticScale();
  if (v.temperatureAutoScale) temperatureGraph_->applyAutomaticScale();
  if (list_->rowCount() > 0) FollowNewListRow(list_->rowCount() - 1);
  cycle_.RestoreTrendReferences(entries.back().pressure, entries.back().temperature);
}

bool TForm1::WriteDayFiles(const QDate& day) {
  const QString name = MakeDayText(day);
  bool written = true;
  for (auto [chart, prefix] : {std::pair{Chart1, "P_"}, std::pair{Chart2, "T_"}}) {
    const QString path = DataFolder + prefix + name + ".png";
    if (QDir::isRelativePath(path) || !charts::SaveChartPng(*chart, path)) {
      journal::StderrLog()("cannot write " + path);
      written = false;
    }
  }
  const bool listChosen = !ListExtension(SaveFormat()).isEmpty();
  if (listChosen && !SaveListToFile(DataFolder + name)) {
    journal::StderrLog()("cannot write " + DataFolder + name + ListExtension(SaveFormat()));
    written = false;
  }
  return written;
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
  UsbWatcher.reset();
  Timer1->stop();
  sensor_.Close();
}

void TForm1::Exit1Click() { close(); }

void TForm1::About1Click() {
  const QString text = QStringLiteral(
                           "<p><b>Quendal</b> %1</p>"
                           "<p>Kestrova weather station for the USB barometric sensor.</p>"
                           "<p>Copyright &copy; the Kestrova developers. All rights reserved.</p>")
                           .arg(QApplication::applicationVersion());
  seams_.windows.Ask().about(this, About1->text().remove('&').remove("..."), text);
}

void TForm1::Files1Click() {
  if (QFileInfo(DataFolder).isDir()) platform::OpenFolder(DataFolder);
}

// ---- the tick ------------------------------------------------------------------

void TForm1::Timer1Timer() {
  const QDateTime now = seams_.windows.Now();
  Timer1->stop();
  // Re-armed on every path, also when something in the tick fails.
  const auto rearm = qScopeGuard([this] { ArmTimer1(); });
  // A tick in a second that was handled already does nothing.
  if (tickClock_.Claim(now)) cycle_.Tick(now);
}

void TForm1::ArmTimer1() { Timer1->start(tickClock_.DelayToNextTick(seams_.windows.Now())); }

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
  Pressure->setValue(pressure);
  Pressure->setCaption(instruments::PressureText(pressure));
  Temperature->setValue(temperature);
  Temperature->setCaption(instruments::TemperatureText(temperature));
  Temperature1->setValue(temperature);
  Temperature1->setLiquidColor(instruments::LiquidColorFor(temperature));
}

void TForm1::ShowMeasurement(const Measurement& m) {
  // On the disk first: whatever happens next, this measurement is kept.
  journal_->Append(cycle_.Day(), {m.time, m.pressure, m.temperature, JournalTrend(m.pressureTrend),
                                  JournalTrend(m.temperatureTrend)});
  ShowOnInstruments(m.pressure, m.temperature);
  record_.Add(m);
  // New measurements only; a restored day is not published again.
  MeasurementShown(m);
}

void TForm1::ShowRecorded(const Measurement& m) {
  const settings::StationSettings& v = settings_.Values();
  if (wunder_) wunder_->ShowValues(publish::WeatherValuesOf(m.pressure, m.temperature));
  Chart1->addPoint(m.time, m.pressure, settings::ColorFromValue(v.pressureGraphColor));
  if (v.pressureAutoScale && !restoring_) pressureGraph_->applyAutomaticScale();
  Chart2->addPoint(m.time, m.temperature, settings::ColorFromValue(v.temperatureGraphColor));
  if (v.temperatureAutoScale && !restoring_) temperatureGraph_->applyAutomaticScale();
  charts::ShowPressureValue(*Chart1, m.pressure);
  charts::ShowTemperatureValue(*Chart2, m.temperature);
  charts::ShowTrend(*Chart1, m.pressureTrend);
  charts::ShowTrend(*Chart2, m.temperatureTrend);
}

// The local copy of a picture to upload: the remote name's last component
// in the private temporary folder, so a name such as "../x" or "a/b" cannot
// send the picture anywhere else on this machine. Empty when no name is left.
QString TForm1::LocalUploadPath(const QString& folder, const QString& remoteName) {
  const QString name = QFileInfo(remoteName).fileName();
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return {};
  return folder + name;
}

void TForm1::UploadPictures() {
  // The previous run still goes: this due moment is skipped (the FTP window
  // says so), so there is nothing to draw.
  if (form2_ && form2_->TransferRunning()) return UploadFiles({}, {}, {}, {});
  const QString folder = platform::TempFolder();
  if (folder.isEmpty()) return;
  const settings::StationSettings& v = settings_.Values();
  const QString pressureGraph = LocalUploadPath(folder, v.ftpPressureGraphName);
  const QString temperatureGraph = LocalUploadPath(folder, v.ftpTemperatureGraphName);
  const QString barometer = LocalUploadPath(folder, v.ftpBarometerName);
  const QString thermometer = LocalUploadPath(folder, v.ftpThermometerName);
  if (!pressureGraph.isEmpty()) (void)charts::SaveChartPng(*Chart1, pressureGraph);
  if (!temperatureGraph.isEmpty()) (void)charts::SaveChartPng(*Chart2, temperatureGraph);
  if (!barometer.isEmpty()) (void)instruments::SaveInstrumentPng(*Pressure, barometer);
  QWidget& shownThermometer = !v.verticalThermometer ? static_cast<QWidget&>(*Temperature)
                                                        : static_cast<QWidget&>(*Temperature1);
  if (!thermometer.isEmpty()) (void)instruments::SaveInstrumentPng(shownThermometer, thermometer);
  UploadFiles(pressureGraph, temperatureGraph, barometer, thermometer);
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
  charts::PrepareGraphs(*Chart1, pressure, *Chart2, temperature, day);
  cycle_.MarkGraphsPrepared();
}

void TForm1::ReportWriteFailure(const QString& path) {
  seams_.windows.Ask().messageBox(this, Tr(TextId::TForm1_CannotWriteMessage).arg(QDir::toNativeSeparators(path)),
                                 Tr(TextId::TForm1_CannotWriteCaption), platform::MessageIcon::Error);
}

void TForm1::SaveGraph1Click() {
  const QString day = MakeDayText(seams_.windows.Today());
  for (auto [chart, prefix] : {std::pair{Chart1, "P_"}, std::pair{Chart2, "T_"}}) {
    const QString path = DataFolder + prefix + day + ".png";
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
  SaveGraphAs(*Chart1, static_cast<int>(TextId::TForm1_SavePressureGraphTitle));
}

void TForm1::SaveTemperatureGraphas1Click() {
  SaveGraphAs(*Chart2, static_cast<int>(TextId::TForm1_SaveTemperatureGraphTitle));
}

void TForm1::EraseGraph1Click() { PrepareGraphs(); }

// ---- list ----------------------------------------------------------------------

int TForm1::SaveFormat() const { return settings_.Values().saveFormat; }

bool TForm1::SaveListToFile(const QString& pathWithoutExtension) {
  const QString path = pathWithoutExtension + ListExtension(SaveFormat());
  if (QDir::isRelativePath(path)) return false;
  // The rows as they stand now; a tick during the save does not change them.
  return station::SaveListToFile(list_->Rows(), path, SaveFormat());
}

// Named after today, like Save Graphs; after a missed day change DayText
// still names the day before.
void TForm1::SaveList1Click() { SaveListToFile(DataFolder + MakeDayText(seams_.windows.Today())); }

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
  if (!Meten1->isChecked() || restoring_) return;
  const QModelIndex index = list_->index(row, 0);
  StringGrid1->setCurrentIndex(index);
  StringGrid1->scrollTo(index);  // also while the List page is not shown
}

// The list empties; the day record, and the graphs that follow it, keep the
// day. A list the user cleared is not brought back by the next start: the
// journal starts anew.
void TForm1::EraseList1Click() {
  list_->EraseList();
  journal_->StartAnew(cycle_.Day());
}

void TForm1::Pauze1Click() { Pauze1->setChecked(true); }
void TForm1::Meten1Click() { Meten1->setChecked(true); }

// ---- instruments ---------------------------------------------------------------

int TForm1::InstrumentsPageWidth() const {
  // All pages share the page control's area; a page not shown yet may not
  // have been given its size.
  const QWidget* area = TabSheet3->parentWidget();
  return area ? area->width() : TabSheet3->width();
}

void TForm1::Slider1Change() {
  const auto place =
      instruments::PlaceBarometer(Slider1->value(), InstrumentsPageWidth(), language::CurrentLanguage());
  Panel1->setText(place.sizeCaption);
  Pressure->setGeometry(place.geometry);
  TabSheet3->update();
}

void TForm1::Slider2Change() {
  const auto style = Temperature->isVisibleTo(TabSheet3) ? instruments::ThermometerStyle::Round
                                                          : instruments::ThermometerStyle::Vertical;
  const auto place =
      instruments::PlaceThermometer(Slider2->value(), InstrumentsPageWidth(), style, language::CurrentLanguage());
  Panel2->setText(place.sizeCaption);
  (style == instruments::ThermometerStyle::Round ? static_cast<QWidget*>(Temperature)
                                                 : static_cast<QWidget*>(Temperature1))
      ->setGeometry(place.geometry);
  TabSheet3->update();
}

void TForm1::RadioButton1Click() {
  Temperature1->hide();
  Temperature->show();
  Slider2Change();
}

void TForm1::RadioButton2Click() {
  Temperature->hide();
  Temperature1->show();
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
  Nederlands1->setChecked(dutch);
  Engels1->setChecked(!dutch);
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
  const bool wasRunning = Timer1->isActive();
  Timer1->stop();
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
  form3_->FloatEdit1->setValue(sensor_.Offsets().pressure);
  form3_->FloatEdit2->setValue(sensor_.Offsets().temperature);
  const auto shownPressure = form3_->FloatEdit1->value();
  const auto shownTemperature = form3_->FloatEdit2->value();
  form3_->exec();
  const auto pressure = form3_->FloatEdit1->value();
  const auto temperature = form3_->FloatEdit2->value();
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
  Timer1->stop();
  sensor_.Close();
}

}  // namespace kestrova::station
