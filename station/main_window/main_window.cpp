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

#include "language/language.h"
#include "language/widgets/window_texts.h"
#include "measurement/measurement_text.h"
#include "platform/dialogs/dialogs.h"
#include "platform/folders/folders.h"
#include "platform/widgets/window_parts.h"
#include "publish/windows/ftp_window.h"
#include "publish/windows/wunder_window.h"
#include "sensor/offset_code.h"
#include "settings/window/general_settings_window.h"
#include "station/barometer_window/barometer_panel.h"
#include "station/calibration/calibration_window.h"
#include "station/calibration/device_info.h"
#include "station/charts/graph_setup.h"
#include "station/charts/station_chart.h"
#include "station/instruments/angular_gauge.h"
#include "station/instruments/thermometer_widget.h"
#include "station/list/list_files.h"
#include "station/list/list_model.h"
#include "station/pictures/instrument_layout.h"
#include "station/pictures/instrument_picture.h"
#include "station/pictures/instrument_texts.h"
#include "station/status_line/status_line.h"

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

TForm1::TForm1(Station& station, settings::SettingsModel& settings, platform::WindowSeams seams, QWidget* parent)
    : QMainWindow(parent), station_(station), settings_(settings), seams_(std::move(seams)) {
  setObjectName("TForm1");
  setWindowTitle("Quendal");
  BuildMenus();
  pages_ = Named(new QTabWidget(this), "PageControl1");
  BuildGraphPage();
  BuildListPage();
  BuildInstrumentsPage();
  setCentralWidget(pages_);
  auto* statusLine = new StatusLine(station_.Status(), this);
  setStatusBar(statusLine);
  setFixedSize(607, 627 + menuBar()->sizeHint().height() + statusLine->sizeHint().height());
  setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);

  using S = settings::StationSettings;
  connect(barometerSizeSlider_, &QSlider::valueChanged, &settings_,
          [this](int v) { settings_.Set(&S::pressureImageSize, v); });
  connect(thermometerSizeSlider_, &QSlider::valueChanged, &settings_,
          [this](int v) { settings_.Set(&S::temperatureImageSize, v); });
  connect(verticalThermometerButton_, &QRadioButton::toggled, &settings_,
          [this](bool on) { settings_.Set(&S::verticalThermometer, on); });
  connect(&settings_, &settings::SettingsModel::loaded, this, &TForm1::LoadControls);
  connect(&settings_, &settings::SettingsModel::changedKey, this, [this](settings::SettingKey key) {
    if (key == settings::SettingKey::Language) ApplyLanguage();
  });
  connect(&station_.Record(), &DayRecord::added, this, &TForm1::ShowRecorded);
  connect(&station_, &Station::instrumentsChanged, this, &TForm1::ShowInstruments);
  connect(&station_, &Station::sensorSearched, this, &TForm1::SensorSearched);
  connect(&station_, &Station::notice, this, [this](const QString& text, const QString& caption) {
    seams_.Ask().MessageBox(this, text, caption, platform::MessageIcon::Error);
  });
  connect(&station_, &Station::archiveStatusChanged, this, &TForm1::ShowArchiveStatus);
}

TForm1::~TForm1() = default;

void TForm1::BuildMenus() {
  fileMenu_ = Named(menuBar()->addMenu("&File"), "Fi1");
  saveGraphsAction_ = MenuItem(fileMenu_, "SaveGraph1", "Save Graphs");
  savePressureGraphAsAction_ = MenuItem(fileMenu_, "SavePressureGraphas1", "Save Pressure Graph as...");
  saveTemperatureGraphAsAction_ = MenuItem(fileMenu_, "SaveTemperatureGraphas1", "Save Temperature Graph as...");
  saveListAction_ = MenuItem(fileMenu_, "SaveList1", "Save List");
  saveListAsAction_ = MenuItem(fileMenu_, "SaveListas1", "Save List as...");
  fileMenu_->addSeparator();
  filesAction_ = MenuItem(fileMenu_, "Files1", "Files...");
  historyAction_ = MenuItem(fileMenu_, "History1", "History...");
  importArchiveAction_ = MenuItem(fileMenu_, "ImportArchive1", "Import into archive...");
  exportArchiveAction_ = MenuItem(fileMenu_, "ExportArchive1", "Export from archive...");
  fileMenu_->addSeparator();
  exitAction_ = MenuItem(fileMenu_, "Exit1", "Exit");

  optionsMenu_ = Named(menuBar()->addMenu("&Options"), "Options1");
  generalSettingsAction_ = MenuItem(optionsMenu_, "Generalsettings1", "General settings...");
  calibrationAction_ = MenuItem(optionsMenu_, "Calibration1", "Calibration...");
  ftpUploadAction_ = MenuItem(optionsMenu_, "FTPupload1", "FTP upload...");
  weatherUndergroundAction_ = MenuItem(optionsMenu_, "WeatherUnderground1", "Weather Underground...");
  mqttAction_ = MenuItem(optionsMenu_, "Mqtt1", "MQTT...");
  networksAction_ = MenuItem(optionsMenu_, "Networks1", "Weather networks...");
  barometerAction_ = MenuItem(optionsMenu_, "Barometer1", "Barometer...");
  archiveAction_ = MenuItem(optionsMenu_, "Archive1", "Archive...");
  webServerAction_ = MenuItem(optionsMenu_, "Webserver1", "Web server...");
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
  connect(networksAction_, &QAction::triggered, this, [this] { Networks1Click(); });
  connect(barometerAction_, &QAction::triggered, this, [this] { Barometer1Click(); });
  connect(historyAction_, &QAction::triggered, this, [this] { History1Click(); });
  connect(importArchiveAction_, &QAction::triggered, this, [this] { ImportArchive1Click(); });
  connect(exportArchiveAction_, &QAction::triggered, this, [this] { ExportArchive1Click(); });
  connect(archiveAction_, &QAction::triggered, this, [this] { Archive1Click(); });
  connect(webServerAction_, &QAction::triggered, this, [this] { Webserver1Click(); });
  connect(dutchAction_, &QAction::triggered, this, &TForm1::Nederlands1Click);
  connect(englishAction_, &QAction::triggered, this, &TForm1::Engels1Click);
  connect(eraseGraphsAction_, &QAction::triggered, this, &TForm1::EraseGraph1Click);
  connect(eraseListAction_, &QAction::triggered, this, &TForm1::EraseList1Click);
  connect(aboutAction_, &QAction::triggered, this, &TForm1::About1Click);
  connect(hardwareInformationAction_, &QAction::triggered, this, &TForm1::Hardwareinformation1Click);
}

void TForm1::BuildGraphPage() {
  graphPage_ = Named(new QWidget, "TabSheet1");
  pressureChart_ = charts::MakePressureChart(station_.PressureGraph(), graphPage_);
  temperatureChart_ = charts::MakeTemperatureChart(station_.TemperatureGraph(), graphPage_);
  pressureChart_->ValueLabel()->setObjectName("Label1");
  temperatureChart_->ValueLabel()->setObjectName("Label2");
  pressureChart_->TrendArrow()->setObjectName("PressureArrow");
  temperatureChart_->TrendArrow()->setObjectName("TemperatureArrow");
  // A double click undoes the user's zoom; the chart does that itself.
  pages_->addTab(graphPage_, "Graph");
}

void TForm1::BuildListPage() {
  listPage_ = Named(new QWidget, "TabSheet2");
  listView_ = Named(new QTableView(listPage_), "StringGrid1");
  listView_->setModel(&station_.List());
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
  connect(&station_.List(), &MeasurementListModel::rowAppended, this, &TForm1::FollowNewListRow);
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
  // The barometer's pressure, tendency and forecast, below the instruments.
  barometerPanel_ = new BarometerPanel(station_.Barometer(), instrumentsPage_);
  barometerPanel_->setGeometry(4, 400, 590, 160);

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

void TForm1::AttachWindows(publish::TForm2* form2, TForm3* form3, settings::TForm4* form4, publish::TfWunder* wunder,
                           QWidget* mqttWindow) {
  form2_ = form2;
  form3_ = form3;
  form4_ = form4;
  wunder_ = wunder;
  mqttWindow_ = mqttWindow;
}

void TForm1::LoadControls() {
  const settings::StationSettings v = settings_.Values();  // a copy: filling a control changes the model
  barometerSizeSlider_->setValue(v.pressureImageSize);
  thermometerSizeSlider_->setValue(v.temperatureImageSize);
  (v.verticalThermometer ? verticalThermometerButton_ : roundThermometerButton_)->setChecked(true);
}

// ---- start-up ----------------------------------------------------------------

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // Run once the window is on the screen, so the warning has its owner there.
  QTimer::singleShot(0, this, &TForm1::FormShow);
}

void TForm1::FormShow() {
  // The station reads the settings file and takes up the day.
  station_.Start();
  ApplyLanguage();
  formShown_ = true;
  if (firstSearchEnded_) SensorSearched(firstSearchFound_);
  roundThermometer_->setVisible(roundThermometerButton_->isChecked());
  verticalThermometer_->setVisible(!roundThermometerButton_->isChecked());
  Slider1Change();
  Slider2Change();
  ShowInstruments();
  autoscrollAction_->setChecked(true);
  const int rows = station_.List().rowCount();
  if (!station_.List().HoldsOnlyEmptyRow()) FollowNewListRow(rows - 1);
}

void TForm1::SensorSearched(bool found) {
  if (!firstSearchEnded_) {
    firstSearchEnded_ = true;
    firstSearchFound_ = found;
  }
  if (!formShown_ || toldNoSensor_ || firstSearchFound_) return;
  toldNoSensor_ = true;
  seams_.Ask().MessageBox(this, Tr(TextId::TForm1_NoSensorMessage), Tr(TextId::TForm1_NoSensorCaption),
                          platform::MessageIcon::Warning);
}

// ---- what the station shows ---------------------------------------------------

void TForm1::ShowRecorded(const Measurement& m) {
  charts::ShowPressureValue(*pressureChart_, m.pressure);
  charts::ShowTemperatureValue(*temperatureChart_, m.temperature);
  charts::ShowTrend(*pressureChart_, m.pressureTrend);
  charts::ShowTrend(*temperatureChart_, m.temperatureTrend);
}

void TForm1::ShowInstruments() {
  const InstrumentFaces& faces = station_.Instruments();
  barometer_->setFace(faces.barometer);
  roundThermometer_->setFace(faces.roundThermometer);
  verticalThermometer_->setFace(faces.verticalThermometer);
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
  station_.SaveDay();
  QString failedPath;
  if (!station_.SaveSettings(&failedPath)) {
    seams_.Ask().MessageBox(this, Tr(TextId::TForm1_CannotWriteSettingsMessage).arg(failedPath),
                            Tr(TextId::TForm1_CannotWriteCaption), platform::MessageIcon::Error);
    return false;
  }
  return true;
}

bool TForm1::CloseForSignal(QString* failedPath) {
  // Measuring stops first: a reading under way is not kept, so the day's
  // files hold every journalled row. Today's journal stays, as at any close.
  station_.Close();
  station_.SaveDay();
  const bool saved = station_.SaveSettings(failedPath);
  hide();
  return saved;
}

void TForm1::FormClose() { station_.Close(); }

void TForm1::Exit1Click() { close(); }

void TForm1::About1Click() {
  const QString text = Tr(TextId::TForm1_AboutText).arg(QApplication::applicationVersion());
  seams_.Ask().About(this, aboutAction_->text().remove('&').remove("..."), text);
}

void TForm1::Files1Click() {
  if (QFileInfo(station_.DataFolder()).isDir()) platform::OpenFolder(station_.DataFolder());
}

// ---- graphs --------------------------------------------------------------------

void TForm1::ReportWriteFailure(const QString& path) {
  seams_.Ask().MessageBox(this, Tr(TextId::TForm1_CannotWriteMessage).arg(QDir::toNativeSeparators(path)),
                          Tr(TextId::TForm1_CannotWriteCaption), platform::MessageIcon::Error);
}

void TForm1::SaveGraph1Click() {
  QString failedPath;
  if (!station_.SaveGraphs(&failedPath)) ReportWriteFailure(failedPath);
}

void TForm1::SaveGraphAs(charts::StationChart& chart, int titleId) {
  platform::SaveFileRequest request;
  request.title = Tr(static_cast<TextId>(titleId));
  request.filter = Tr(TextId::TForm1_PngFilter);
  request.defaultExtension = "png";
  const QString startFolder = settings_.Values().pngSaveDir;
  if (QFileInfo(startFolder).isDir()) request.folder = startFolder;
  const QString chosen = seams_.Ask().SaveFileName(this, request);
  if (chosen.isEmpty()) return;
  settings_.Set(&settings::StationSettings::pngSaveDir, QFileInfo(chosen).absolutePath() + "/");
  if (!pictures::WritePngAtomically(chart.RenderImage(), chosen)) ReportWriteFailure(chosen);
}

void TForm1::SavePressureGraphas1Click() {
  SaveGraphAs(*pressureChart_, static_cast<int>(TextId::TForm1_SavePressureGraphTitle));
}

void TForm1::SaveTemperatureGraphas1Click() {
  SaveGraphAs(*temperatureChart_, static_cast<int>(TextId::TForm1_SaveTemperatureGraphTitle));
}

void TForm1::EraseGraph1Click() { station_.ClearGraphs(); }

// ---- list ----------------------------------------------------------------------

// Named after today, like Save Graphs; after a missed day change the
// measuring day still names the day before.
void TForm1::SaveList1Click() { station_.SaveList(station_.DataFolder() + measurement::MakeDayText(station_.Today())); }

void TForm1::SaveListas1Click() {
  const ListSaveDialogTexts texts = ListSaveDialogTextsFor(language::CurrentLanguage(), settings_.Values().saveFormat);
  platform::SaveFileRequest request;
  request.title = texts.title;
  if (texts.hasFormat) {
    request.filter = texts.filter;
    request.defaultExtension = texts.defaultExtension;
  }
  request.folder = ListSaveDialogStartFolder(settings_.Values().listSaveDir);
  const QString chosen = seams_.Ask().SaveFileName(this, request);
  if (chosen.isEmpty()) return;
  settings_.Set(&settings::StationSettings::listSaveDir, ListSaveDirFromFileName(chosen));
  station_.SaveListTo(chosen);
}

void TForm1::FollowNewListRow(int row) {
  // "Autoscroll": the new row becomes the current row, selected and in view.
  if (!autoscrollAction_->isChecked()) return;
  const QModelIndex index = station_.List().index(row, 0);
  listView_->setCurrentIndex(index);
  listView_->scrollTo(index);  // also while the List page is not shown
}

// The list empties; the day record, and the graphs that follow it, keep the
// day.
void TForm1::EraseList1Click() { station_.ClearList(); }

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
      pictures::PlaceBarometer(barometerSizeSlider_->value(), InstrumentsPageWidth(), language::CurrentLanguage());
  barometerSizeLabel_->setText(place.sizeCaption);
  barometer_->setGeometry(place.geometry);
  instrumentsPage_->update();
}

void TForm1::Slider2Change() {
  const auto style = roundThermometer_->isVisibleTo(instrumentsPage_) ? pictures::ThermometerStyle::Round
                                                                      : pictures::ThermometerStyle::Vertical;
  const auto place = pictures::PlaceThermometer(thermometerSizeSlider_->value(), InstrumentsPageWidth(), style,
                                                language::CurrentLanguage());
  thermometerSizeLabel_->setText(place.sizeCaption);
  (style == pictures::ThermometerStyle::Round ? static_cast<QWidget*>(roundThermometer_)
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
  station_.ApplyFixedLimits();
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
  ShowArchiveStatus();
}

void TForm1::ShowArchiveStatus() {
  const archive::ArchiveStatus status = station_.Archive().Status();
  const QString caption = Tr(TextId::TForm1_Caption);
  setWindowTitle(status.Ok() ? caption : caption + QStringLiteral(" - ") + archive::StatusText(status));
}

void TForm1::Nederlands1Click() {
  settings_.Set(&settings::StationSettings::language, language::kDutchName.toString());
}

void TForm1::Engels1Click() { settings_.Set(&settings::StationSettings::language, language::kEnglishName.toString()); }

void TForm1::Calibration1Click() {
  station_.PauseMeasuring();
  // Measuring goes on again on every path.
  const auto resume = qScopeGuard([this] { station_.ResumeMeasuring(); });
  if (!station_.SensorOpen()) {
    seams_.Ask().MessageBox(this, Tr(TextId::TForm1_CannotCalibrateMessage),
                            Tr(TextId::TForm1_NoSensorConnectedCaption), platform::MessageIcon::Error);
    return;
  }
  if (!form3_) return;
  form3_->ShowOffsets(station_.Offsets().pressure, station_.Offsets().temperature);
  const auto shownPressure = form3_->PressureOffset();
  const auto shownTemperature = form3_->TemperatureOffset();
  form3_->exec();
  const auto pressure = form3_->PressureOffset();
  const auto temperature = form3_->TemperatureOffset();
  if (pressure == shownPressure && temperature == shownTemperature) return;
  // A text that is no number is refused like a value out of range.
  if (!pressure || !temperature || !sensor::OffsetInRange(*pressure) || !sensor::OffsetInRange(*temperature)) {
    seams_.Ask().MessageBox(this, Tr(TextId::TForm1_OffsetRangeMessage), Tr(TextId::TForm1_OffsetRangeCaption),
                            platform::MessageIcon::Error);
    return;
  }
  // The sensor takes them after any exchange under way; a write it did not
  // take is told.
  station_.WriteOffsets(*pressure, *temperature, [this](bool written) {
    if (written) return;
    seams_.Ask().MessageBox(this, Tr(TextId::TForm1_OffsetsNotWrittenMessage), Tr(TextId::TForm1_OffsetRangeCaption),
                            platform::MessageIcon::Error);
  });
}

void TForm1::FTPupload1Click() {
  if (form2_) form2_->exec();
}

void TForm1::WeatherUnderground1Click() {
  if (wunder_) wunder_->exec();
}

void TForm1::Hardwareinformation1Click() {
  if (!station_.SensorOpen()) {
    seams_.Ask().MessageBox(this, Tr(TextId::TForm1_NoInformationMessage), Tr(TextId::TForm1_NoSensorConnectedCaption),
                            platform::MessageIcon::Error);
    return;
  }
  station_.ReadDeviceInfo([this](const SensorDeviceInfo& info) {
    if (!info.open) {
      seams_.Ask().MessageBox(this, Tr(TextId::TForm1_NoInformationMessage),
                              Tr(TextId::TForm1_NoSensorConnectedCaption), platform::MessageIcon::Error);
      return;
    }
    const QString text = DeviceInfoText(info.product, info.version, info.manufacturer, info.serialNumber,
                                        language::LanguageOf(language::CurrentLanguage()));
    seams_.Ask().MessageBox(this, text, Tr(TextId::TForm1_DeviceInfoCaption), platform::MessageIcon::Information);
  });
}

}  // namespace kestrova::station
