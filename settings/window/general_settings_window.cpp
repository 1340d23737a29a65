#include "platform/widgets/window_parts.h"
#include "settings/window/general_settings_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/dialogs/dialogs.h"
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

  RadioGroup1 = platform::widgets::Named(new platform::widgets::RadioGroup(this, 2), "RadioGroup1");
  RadioGroup1->setTitle(" Measure every:");
  RadioGroup1->setItems({" 5 seconds", "10 seconds", "20 seconds", "30 seconds", " 1 minute",
                         " 2 minutes", " 5 minutes", "10 minutes", "20 minutes", "30 minutes"});
  RadioGroup1->setItemIndex(1);

  GroupBox1 = platform::widgets::Named(new QGroupBox(" Averaging:", this), "GroupBox1");
  Label1 = platform::widgets::Named(new QLabel("Average of", GroupBox1), "Label1");
  SpinEdit1 = platform::widgets::Named(MakeSpin(GroupBox1, 1, 10, 1, true), "SpinEdit1");
  Label2 = platform::widgets::Named(new QLabel("measurements", GroupBox1), "Label2");
  CheckBox1 = platform::widgets::Named(new QCheckBox("Smoothing of graphic data", GroupBox1), "CheckBox1");
  auto* avg = new QGridLayout(GroupBox1);
  avg->addWidget(Label1, 0, 0);
  avg->addWidget(SpinEdit1, 0, 1);
  avg->addWidget(Label2, 0, 2);
  avg->addWidget(CheckBox1, 1, 0, 1, 3);

  RadioGroup2 = platform::widgets::Named(new platform::widgets::RadioGroup(this), "RadioGroup2");
  RadioGroup2->setTitle(" Save data as:");
  RadioGroup2->setItems({"Plain text", "Comma Separated Text (CSV)", "Excel data"});
  RadioGroup2->setItemIndex(0);

  GroupBox2 = buildGraphGroup("Pressure graph:", Label3, ColorPickCombo1, Label4, SpinEdit2, CheckBox2,
                              CheckBox4, Label7, Edit1, "Text above pressure graph:",
                              "Barometric Pressure (hPa.)", Label9, Edit3, Label11, IntEdit1, Label13,
                              IntEdit2, 700, 1100, CheckBox6);
  GroupBox3 = buildGraphGroup(" Temperature graph:", Label5, ColorPickCombo2, Label6, SpinEdit3, CheckBox3,
                              CheckBox5, Label8, Edit2, "Text above temperature graph:",
                              QString::fromUtf8("Sensor Temperature (\u00B0C.)"), Label10, Edit4, Label12,
                              IntEdit3, Label14, IntEdit4, -40, 80, CheckBox7);
  const char* names[] = {"GroupBox2", "Label3", "ColorPickCombo1", "Label4", "SpinEdit2", "CheckBox2",
                         "CheckBox4", "Label7", "Edit1", "Label9", "Edit3", "Label11", "IntEdit1",
                         "Label13", "IntEdit2", "CheckBox6"};
  QObject* pressureControls[] = {GroupBox2, Label3, ColorPickCombo1, Label4, SpinEdit2, CheckBox2,
                                 CheckBox4, Label7, Edit1, Label9, Edit3, Label11, IntEdit1,
                                 Label13, IntEdit2, CheckBox6};
  const char* tnames[] = {"GroupBox3", "Label5", "ColorPickCombo2", "Label6", "SpinEdit3", "CheckBox3",
                          "CheckBox5", "Label8", "Edit2", "Label10", "Edit4", "Label12", "IntEdit3",
                          "Label14", "IntEdit4", "CheckBox7"};
  QObject* temperatureControls[] = {GroupBox3, Label5, ColorPickCombo2, Label6, SpinEdit3, CheckBox3,
                                    CheckBox5, Label8, Edit2, Label10, Edit4, Label12, IntEdit3,
                                    Label14, IntEdit4, CheckBox7};
  for (int i = 0; i < 16; ++i) {
    pressureControls[i]->setObjectName(names[i]);
    temperatureControls[i]->setObjectName(tnames[i]);
  }

  auto* grid = new QGridLayout(this);
  grid->addWidget(RadioGroup1, 0, 0, 2, 1);
  grid->addWidget(GroupBox1, 0, 1);
  grid->addWidget(RadioGroup2, 1, 1);
  grid->addWidget(GroupBox2, 2, 0);
  grid->addWidget(GroupBox3, 2, 1);
  grid->setSizeConstraint(QLayout::SetFixedSize);

  for (auto* picker : {ColorPickCombo1, ColorPickCombo2}) {
    picker->SetChooser([this](const QColor& current) { return seams_.Ask().ChooseColor(this, current); });
  }
  // Every change goes to the model first, so the handlers below read it.
  ConnectToModel();
  connect(&settings_, &SettingsModel::loaded, this, &TForm4::SettingsLoaded);

  connect(ColorPickCombo1, &platform::widgets::ColorPickCombo::changed, this, &TForm4::ColorPickCombo1Changed);
  connect(ColorPickCombo2, &platform::widgets::ColorPickCombo::changed, this, &TForm4::ColorPickCombo2Changed);
  // The graphs follow the model's keys themselves; the window only keeps
  // the fixed limits from being edited while the automatic scale is on.
  connect(CheckBox6, &QCheckBox::toggled, this, &TForm4::CheckBox6Click);
  connect(CheckBox7, &QCheckBox::toggled, this, &TForm4::CheckBox7Click);

  // A dense screen gets the smaller font.
  if (QScreen* screen = this->screen(); screen && screen->logicalDotsPerInch() > 96) {
    QFont f = font();
    f.setPointSize(7);
    setFont(f);
  }
}

QGroupBox* TForm4::buildGraphGroup(const QString& title, QLabel*& colorLabel, platform::widgets::ColorPickCombo*& color,
                                   QLabel*& widthLabel, QSpinBox*& width, QCheckBox*& stepped,
                                   QCheckBox*& dots, QLabel*& titleLabel, QLineEdit*& titleEdit,
                                   const QString& titleCaption, const QString& titleText, QLabel*& dateLabel,
                                   QLineEdit*& dateEdit, QLabel*& scaleLabel, platform::widgets::IntEdit*& bottom,
                                   QLabel*& dash, platform::widgets::IntEdit*& top, int bottomValue, int topValue,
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
  index(RadioGroup1, &S::measurementInterval);
  spin(SpinEdit1, &S::averaging);
  check(CheckBox1, &S::smoothing);
  index(RadioGroup2, &S::saveFormat);
  spin(SpinEdit2, &S::pressureGraphWidth);
  check(CheckBox2, &S::pressureGraphStepped);
  check(CheckBox4, &S::pressureGraphDotted);
  text(Edit1, &S::pressureGraphHeader);
  text(Edit3, &S::pressureDateText);
  number(IntEdit1, &S::pressureScaleMin);
  number(IntEdit2, &S::pressureScaleMax);
  check(CheckBox6, &S::pressureAutoScale);
  spin(SpinEdit3, &S::temperatureGraphWidth);
  check(CheckBox3, &S::temperatureGraphStepped);
  check(CheckBox5, &S::temperatureGraphDotted);
  text(Edit2, &S::temperatureGraphHeader);
  text(Edit4, &S::temperatureDateText);
  number(IntEdit3, &S::temperatureScaleMin);
  number(IntEdit4, &S::temperatureScaleMax);
  check(CheckBox7, &S::temperatureAutoScale);
}

void TForm4::LoadControls() {
  const StationSettings v = settings_.Values();  // a copy: filling a control changes the model
  RadioGroup1->setItemIndex(v.measurementInterval);
  SetIfDifferent(SpinEdit1, SpinEdit1->value(), v.averaging, &QSpinBox::setValue);
  SetIfDifferent(CheckBox1, CheckBox1->isChecked(), v.smoothing, &QCheckBox::setChecked);
  RadioGroup2->setItemIndex(v.saveFormat);
  SetIfDifferent(SpinEdit2, SpinEdit2->value(), v.pressureGraphWidth, &QSpinBox::setValue);
  SetIfDifferent(CheckBox2, CheckBox2->isChecked(), v.pressureGraphStepped, &QCheckBox::setChecked);
  SetIfDifferent(CheckBox4, CheckBox4->isChecked(), v.pressureGraphDotted, &QCheckBox::setChecked);
  SetIfDifferent(Edit1, Edit1->text(), v.pressureGraphHeader, &QLineEdit::setText);
  SetIfDifferent(Edit3, Edit3->text(), v.pressureDateText, &QLineEdit::setText);
  SetIfDifferent(IntEdit1, IntEdit1->value(), v.pressureScaleMin, &platform::widgets::IntEdit::setValue);
  SetIfDifferent(IntEdit2, IntEdit2->value(), v.pressureScaleMax, &platform::widgets::IntEdit::setValue);
  SetIfDifferent(CheckBox6, CheckBox6->isChecked(), v.pressureAutoScale, &QCheckBox::setChecked);
  SetIfDifferent(SpinEdit3, SpinEdit3->value(), v.temperatureGraphWidth, &QSpinBox::setValue);
  SetIfDifferent(CheckBox3, CheckBox3->isChecked(), v.temperatureGraphStepped, &QCheckBox::setChecked);
  SetIfDifferent(CheckBox5, CheckBox5->isChecked(), v.temperatureGraphDotted, &QCheckBox::setChecked);
  SetIfDifferent(Edit2, Edit2->text(), v.temperatureGraphHeader, &QLineEdit::setText);
  SetIfDifferent(Edit4, Edit4->text(), v.temperatureDateText, &QLineEdit::setText);
  SetIfDifferent(IntEdit3, IntEdit3->value(), v.temperatureScaleMin, &platform::widgets::IntEdit::setValue);
  SetIfDifferent(IntEdit4, IntEdit4->value(), v.temperatureScaleMax, &platform::widgets::IntEdit::setValue);
  SetIfDifferent(CheckBox7, CheckBox7->isChecked(), v.temperatureAutoScale, &QCheckBox::setChecked);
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
  ColorPickCombo1->setSelectedColor(ColorFromValue(settings_.Values().pressureGraphColor));
  ColorPickCombo2->setSelectedColor(ColorFromValue(settings_.Values().temperatureGraphColor));
}

void TForm4::ColorPickCombo1Changed() {
  settings_.Set(&StationSettings::pressureGraphColor, ColorToValue(ColorPickCombo1->selectedColor()));
}

void TForm4::ColorPickCombo2Changed() {
  settings_.Set(&StationSettings::temperatureGraphColor, ColorToValue(ColorPickCombo2->selectedColor()));
}

void TForm4::CheckBox6Click() {
  const bool on = settings_.Values().pressureAutoScale;
  IntEdit1->setEnabled(!on);
  IntEdit2->setEnabled(!on);
}

void TForm4::CheckBox7Click() {
  const bool on = settings_.Values().temperatureAutoScale;
  IntEdit3->setEnabled(!on);
  IntEdit4->setEnabled(!on);
}

}  // namespace kestrova::settings
