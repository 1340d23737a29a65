#include "settings/window/general_settings_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/dialogs/dialogs.h"
#include "platform/widgets/window_parts.h"
#include "settings/graph_color.h"

namespace kestrova::settings {
namespace {

QSpinBox* MakeSpin(QWidget* parent, int min, int max, int value, bool typing) {
  auto* s = new QSpinBox(parent);
  s->setRange(min, max);
  s->setValue(value);
  s->setStyleSheet(QStringLiteral("QSpinBox { %1 }").arg(platform::widgets::kFieldStyle));
  if (!typing) s->findChild<QLineEdit*>()->setReadOnly(true);  // the arrows alone change it
  return s;
}

}  // namespace

namespace {

// The spin edit's text as a number; a text that is not one counts as 1.
int SpinNumber(const QSpinBox* spin) {
  bool ok = false;
  const int v = spin->text().trimmed().toInt(&ok);
  return ok ? v : 1;
}

template <typename Control, typename Value, typename Setter>
void SetIfDifferent(Control* control, const Value& now, const Value& wanted, Setter set) {
  if (now != wanted) (control->*set)(wanted);
}

}  // namespace

TForm4::TForm4(SettingsModel& settings, QWidget* parent, platform::WindowSeams seams)
    : QDialog(parent), settings_(settings), seams_(std::move(seams)) {
  setObjectName("TForm4");
  setWindowTitle("Measurement data");
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

  intervalGroup_ = platform::widgets::Named(new platform::widgets::RadioGroup(this, 2), "RadioGroup1");
  intervalGroup_->setTitle(" Measure every:");
  intervalGroup_->setItems({" 5 seconds", "10 seconds", "20 seconds", "30 seconds", " 1 minute", " 2 minutes",
                            " 5 minutes", "10 minutes", "20 minutes", "30 minutes"});
  intervalGroup_->setItemIndex(1);

  averagingGroup_ = platform::widgets::Named(new QGroupBox(" Averaging:", this), "GroupBox1");
  averageOfLabel_ = platform::widgets::Named(new QLabel("Average of", averagingGroup_), "Label1");
  averagingSpin_ = platform::widgets::Named(MakeSpin(averagingGroup_, 1, 10, 1, true), "SpinEdit1");
  measurementsLabel_ = platform::widgets::Named(new QLabel("measurements", averagingGroup_), "Label2");
  smoothingBox_ = platform::widgets::Named(new QCheckBox("Smoothing of graphic data", averagingGroup_), "CheckBox1");
  auto* avg = new QGridLayout(averagingGroup_);
  avg->addWidget(averageOfLabel_, 0, 0);
  avg->addWidget(averagingSpin_, 0, 1);
  avg->addWidget(measurementsLabel_, 0, 2);
  avg->addWidget(smoothingBox_, 1, 0, 1, 3);

  listFormatGroup_ = platform::widgets::Named(new platform::widgets::RadioGroup(this), "RadioGroup2");
  listFormatGroup_->setTitle(" Save data as:");
  listFormatGroup_->setItems({"Plain text", "Comma Separated Text (CSV)", "Excel data"});
  listFormatGroup_->setItemIndex(0);

  pressureGroup_ = BuildGraphGroup("Pressure graph:", pressureColorLabel_, pressureColorCombo_, pressureWidthLabel_,
                                   pressureWidthSpin_, pressureSteppedBox_, pressureDotsBox_, pressureTitleLabel_,
                                   pressureTitleEdit_, "Text above pressure graph:", "Barometric Pressure (hPa.)",
                                   pressureDateLabel_, pressureDateEdit_, pressureScaleLabel_, pressureBottomEdit_,
                                   pressureDashLabel_, pressureTopEdit_, 700, 1100, pressureAutoScaleBox_);
  temperatureGroup_ = BuildGraphGroup(
      " Temperature graph:", temperatureColorLabel_, temperatureColorCombo_, temperatureWidthLabel_,
      temperatureWidthSpin_, temperatureSteppedBox_, temperatureDotsBox_, temperatureTitleLabel_, temperatureTitleEdit_,
      "Text above temperature graph:", QString::fromUtf8("Sensor Temperature (\u00B0C.)"), temperatureDateLabel_,
      temperatureDateEdit_, temperatureScaleLabel_, temperatureBottomEdit_, temperatureDashLabel_, temperatureTopEdit_,
      -40, 80, temperatureAutoScaleBox_);
  const char* names[] = {"GroupBox2", "Label3",  "ColorPickCombo1", "Label4",   "SpinEdit2", "CheckBox2",
                         "CheckBox4", "Label7",  "Edit1",           "Label9",   "Edit3",     "Label11",
                         "IntEdit1",  "Label13", "IntEdit2",        "CheckBox6"};
  QObject* pressureControls[] = {pressureGroup_,      pressureColorLabel_, pressureColorCombo_, pressureWidthLabel_,
                                 pressureWidthSpin_,  pressureSteppedBox_, pressureDotsBox_,    pressureTitleLabel_,
                                 pressureTitleEdit_,  pressureDateLabel_,  pressureDateEdit_,   pressureScaleLabel_,
                                 pressureBottomEdit_, pressureDashLabel_,  pressureTopEdit_,    pressureAutoScaleBox_};
  const char* tnames[] = {"GroupBox3", "Label5",  "ColorPickCombo2", "Label6",   "SpinEdit3", "CheckBox3",
                          "CheckBox5", "Label8",  "Edit2",           "Label10",  "Edit4",     "Label12",
                          "IntEdit3",  "Label14", "IntEdit4",        "CheckBox7"};
  QObject* temperatureControls[] = {
      temperatureGroup_,      temperatureColorLabel_, temperatureColorCombo_, temperatureWidthLabel_,
      temperatureWidthSpin_,  temperatureSteppedBox_, temperatureDotsBox_,    temperatureTitleLabel_,
      temperatureTitleEdit_,  temperatureDateLabel_,  temperatureDateEdit_,   temperatureScaleLabel_,
      temperatureBottomEdit_, temperatureDashLabel_,  temperatureTopEdit_,    temperatureAutoScaleBox_};
  for (int i = 0; i < 16; ++i) {
    pressureControls[i]->setObjectName(names[i]);
    temperatureControls[i]->setObjectName(tnames[i]);
  }

  auto* grid = new QGridLayout(this);
  grid->addWidget(intervalGroup_, 0, 0, 2, 1);
  grid->addWidget(averagingGroup_, 0, 1);
  grid->addWidget(listFormatGroup_, 1, 1);
  grid->addWidget(pressureGroup_, 2, 0);
  grid->addWidget(temperatureGroup_, 2, 1);
  grid->setSizeConstraint(QLayout::SetFixedSize);

  for (auto* picker : {pressureColorCombo_, temperatureColorCombo_}) {
    picker->SetChooser([this](const QColor& current) { return seams_.Ask().ChooseColor(this, current); });
  }
  // Every change goes to the model first, so the handlers below read it.
  ConnectToModel();
  connect(&settings_, &SettingsModel::loaded, this, &TForm4::SettingsLoaded);

  connect(pressureColorCombo_, &platform::widgets::ColorPickCombo::changed, this, &TForm4::ColorPickCombo1Changed);
  connect(temperatureColorCombo_, &platform::widgets::ColorPickCombo::changed, this, &TForm4::ColorPickCombo2Changed);
  // The graphs follow the model's keys themselves; the window only keeps
  // the fixed limits from being edited while the automatic scale is on.
  connect(pressureAutoScaleBox_, &QCheckBox::toggled, this, &TForm4::CheckBox6Click);
  connect(temperatureAutoScaleBox_, &QCheckBox::toggled, this, &TForm4::CheckBox7Click);

  // A dense screen gets the smaller font.
  if (QScreen* screen = this->screen(); screen && screen->logicalDotsPerInch() > 96) {
    QFont f = font();
    f.setPointSize(7);
    setFont(f);
  }
}

QGroupBox* TForm4::BuildGraphGroup(const QString& title, QLabel*& colorLabel, platform::widgets::ColorPickCombo*& color,
                                   QLabel*& widthLabel, QSpinBox*& width, QCheckBox*& stepped, QCheckBox*& dots,
                                   QLabel*& titleLabel, QLineEdit*& titleEdit, const QString& titleCaption,
                                   const QString& titleText, QLabel*& dateLabel, QLineEdit*& dateEdit,
                                   QLabel*& scaleLabel, platform::widgets::IntEdit*& bottom, QLabel*& dash,
                                   platform::widgets::IntEdit*& top, int bottomValue, int topValue,
                                   QCheckBox*& autoScale) {
  auto* box = new QGroupBox(title, this);
  colorLabel = new QLabel("Graph color:", box);
  color = new platform::widgets::ColorPickCombo(box);
  widthLabel = new QLabel("Linewidth:", box);
  width = MakeSpin(box, 1, 5, 1, false);
  stepped = new QCheckBox("Stepped", box);
  dots = new QCheckBox("Show dots", box);
  titleLabel = new QLabel(titleCaption, box);
  titleEdit = new QLineEdit(titleText, box);
  titleEdit->setStyleSheet(platform::widgets::kFieldStyle);
  dateLabel = new QLabel("Date text:", box);
  dateEdit = new QLineEdit("Date:", box);
  dateEdit->setStyleSheet(platform::widgets::kFieldStyle);
  scaleLabel = new QLabel("Scale:", box);
  bottom = new platform::widgets::IntEdit(box);
  bottom->setValue(bottomValue);
  bottom->setStyleSheet(platform::widgets::kFieldStyle);
  bottom->setMaximumWidth(60);
  dash = new QLabel("-", box);
  top = new platform::widgets::IntEdit(box);
  top->setValue(topValue);
  top->setStyleSheet(platform::widgets::kFieldStyle);
  top->setMaximumWidth(60);
  autoScale = new QCheckBox("Automatic Scale", box);

  auto* g = new QGridLayout(box);
  g->setVerticalSpacing(2);
  g->addWidget(colorLabel, 0, 0);
  g->addWidget(color, 0, 1, 1, 3);
  g->addWidget(widthLabel, 1, 0);
  g->addWidget(width, 1, 1);
  g->addWidget(stepped, 2, 0);
  g->addWidget(dots, 2, 1, 1, 3);
  g->addWidget(titleLabel, 3, 0, 1, 4);
  g->addWidget(titleEdit, 4, 0, 1, 4);
  g->addWidget(dateLabel, 5, 0);
  g->addWidget(dateEdit, 5, 1, 1, 3);
  g->addWidget(scaleLabel, 6, 0);
  g->addWidget(bottom, 6, 1);
  g->addWidget(dash, 6, 2);
  g->addWidget(top, 6, 3);
  g->addWidget(autoScale, 7, 0, 1, 4);
  return box;
}

void TForm4::ConnectToModel() {
  using S = StationSettings;
  SettingsModel* m = &settings_;
  auto index = [m](platform::widgets::RadioGroup* group, int S::*field) {
    connect(group, &platform::widgets::RadioGroup::itemIndexChanged, m, [m, field](int i) { m->Set(field, i); });
  };
  auto spin = [m](QSpinBox* edit, int S::*field) {
    connect(edit, &QSpinBox::textChanged, m, [m, field, edit] { m->Set(field, SpinNumber(edit)); });
  };
  auto check = [m](QCheckBox* box, bool S::*field) {
    connect(box, &QCheckBox::toggled, m, [m, field](bool on) { m->Set(field, on); });
  };
  auto text = [m](QLineEdit* edit, QString S::*field) {
    connect(edit, &QLineEdit::textChanged, m, [m, field](const QString& t) { m->Set(field, t); });
  };
  auto number = [m](platform::widgets::IntEdit* edit, int S::*field) {
    connect(edit, &QLineEdit::textChanged, m, [m, field, edit] { m->Set(field, edit->value()); });
  };
  index(intervalGroup_, &S::measurementInterval);
  spin(averagingSpin_, &S::averaging);
  check(smoothingBox_, &S::smoothing);
  index(listFormatGroup_, &S::saveFormat);
  spin(pressureWidthSpin_, &S::pressureGraphWidth);
  check(pressureSteppedBox_, &S::pressureGraphStepped);
  check(pressureDotsBox_, &S::pressureGraphDotted);
  text(pressureTitleEdit_, &S::pressureGraphHeader);
  text(pressureDateEdit_, &S::pressureDateText);
  number(pressureBottomEdit_, &S::pressureScaleMin);
  number(pressureTopEdit_, &S::pressureScaleMax);
  check(pressureAutoScaleBox_, &S::pressureAutoScale);
  spin(temperatureWidthSpin_, &S::temperatureGraphWidth);
  check(temperatureSteppedBox_, &S::temperatureGraphStepped);
  check(temperatureDotsBox_, &S::temperatureGraphDotted);
  text(temperatureTitleEdit_, &S::temperatureGraphHeader);
  text(temperatureDateEdit_, &S::temperatureDateText);
  number(temperatureBottomEdit_, &S::temperatureScaleMin);
  number(temperatureTopEdit_, &S::temperatureScaleMax);
  check(temperatureAutoScaleBox_, &S::temperatureAutoScale);
}

void TForm4::LoadControls() {
  const StationSettings v = settings_.Values();  // a copy: filling a control changes the model
  intervalGroup_->setItemIndex(v.measurementInterval);
  SetIfDifferent(averagingSpin_, averagingSpin_->value(), v.averaging, &QSpinBox::setValue);
  SetIfDifferent(smoothingBox_, smoothingBox_->isChecked(), v.smoothing, &QCheckBox::setChecked);
  listFormatGroup_->setItemIndex(v.saveFormat);
  SetIfDifferent(pressureWidthSpin_, pressureWidthSpin_->value(), v.pressureGraphWidth, &QSpinBox::setValue);
  SetIfDifferent(pressureSteppedBox_, pressureSteppedBox_->isChecked(), v.pressureGraphStepped, &QCheckBox::setChecked);
  SetIfDifferent(pressureDotsBox_, pressureDotsBox_->isChecked(), v.pressureGraphDotted, &QCheckBox::setChecked);
  SetIfDifferent(pressureTitleEdit_, pressureTitleEdit_->text(), v.pressureGraphHeader, &QLineEdit::setText);
  SetIfDifferent(pressureDateEdit_, pressureDateEdit_->text(), v.pressureDateText, &QLineEdit::setText);
  SetIfDifferent(pressureBottomEdit_, pressureBottomEdit_->value(), v.pressureScaleMin,
                 &platform::widgets::IntEdit::setValue);
  SetIfDifferent(pressureTopEdit_, pressureTopEdit_->value(), v.pressureScaleMax,
                 &platform::widgets::IntEdit::setValue);
  SetIfDifferent(pressureAutoScaleBox_, pressureAutoScaleBox_->isChecked(), v.pressureAutoScale,
                 &QCheckBox::setChecked);
  SetIfDifferent(temperatureWidthSpin_, temperatureWidthSpin_->value(), v.temperatureGraphWidth, &QSpinBox::setValue);
  SetIfDifferent(temperatureSteppedBox_, temperatureSteppedBox_->isChecked(), v.temperatureGraphStepped,
                 &QCheckBox::setChecked);
  SetIfDifferent(temperatureDotsBox_, temperatureDotsBox_->isChecked(), v.temperatureGraphDotted,
                 &QCheckBox::setChecked);
  SetIfDifferent(temperatureTitleEdit_, temperatureTitleEdit_->text(), v.temperatureGraphHeader, &QLineEdit::setText);
  SetIfDifferent(temperatureDateEdit_, temperatureDateEdit_->text(), v.temperatureDateText, &QLineEdit::setText);
  SetIfDifferent(temperatureBottomEdit_, temperatureBottomEdit_->value(), v.temperatureScaleMin,
                 &platform::widgets::IntEdit::setValue);
  SetIfDifferent(temperatureTopEdit_, temperatureTopEdit_->value(), v.temperatureScaleMax,
                 &platform::widgets::IntEdit::setValue);
  SetIfDifferent(temperatureAutoScaleBox_, temperatureAutoScaleBox_->isChecked(), v.temperatureAutoScale,
                 &QCheckBox::setChecked);
}

void TForm4::SettingsLoaded() {
  LoadControls();
  CheckBox6Click();
  CheckBox7Click();
}

void TForm4::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  LoadControls();
  FormActivate();
}

void TForm4::FormActivate() {
  pressureColorCombo_->setSelectedColor(ColorFromValue(settings_.Values().pressureGraphColor));
  temperatureColorCombo_->setSelectedColor(ColorFromValue(settings_.Values().temperatureGraphColor));
}

void TForm4::ColorPickCombo1Changed() {
  settings_.Set(&StationSettings::pressureGraphColor, ColorToValue(pressureColorCombo_->selectedColor()));
}

void TForm4::ColorPickCombo2Changed() {
  settings_.Set(&StationSettings::temperatureGraphColor, ColorToValue(temperatureColorCombo_->selectedColor()));
}

void TForm4::CheckBox6Click() {
  const bool on = settings_.Values().pressureAutoScale;
  pressureBottomEdit_->setEnabled(!on);
  pressureTopEdit_->setEnabled(!on);
}

void TForm4::CheckBox7Click() {
  const bool on = settings_.Values().temperatureAutoScale;
  temperatureBottomEdit_->setEnabled(!on);
  temperatureTopEdit_->setEnabled(!on);
}

}  // namespace kestrova::settings
