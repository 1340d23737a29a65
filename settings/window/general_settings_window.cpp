#include "window_parts.h"
#include "general_settings_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

#include "clock.h"
#include "text_format.h"
#include "dialogs.h"

namespace kestrova::settings {
namespace {

QSpinBox* MakeSpin(QWidget* parent, int min, int max, int value, bool typing) {
  auto* s = new QSpinBox(parent);
  s->setRange(min, max);
  s->setValue(value);
  s->setStyleSheet(QStringLiteral("QSpinBox { %1 }").arg(widgets::kFieldStyle));
  if (!typing) s->findChild<QLineEdit*>()->setReadOnly(true);  // the arrows alone change it
  return s;
}

}  // namespace


TForm4::TForm4(GraphTarget& pressureGraph, GraphTarget& temperatureGraph, QWidget* parent)
    : QDialog(parent), pressure_(pressureGraph), temperature_(temperatureGraph) {
  setObjectName("TForm4");
  setWindowTitle("Measurement data");
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

  RadioGroup1 = widgets::Named(new widgets::RadioGroup(this, 2), "RadioGroup1");
  RadioGroup1->setTitle(" Measure every:");
  RadioGroup1->setItems({" 5 seconds", "10 seconds", "20 seconds", "30 seconds", " 1 minute",
                         " 2 minutes", " 5 minutes", "10 minutes", "20 minutes", "30 minutes"});
  RadioGroup1->setItemIndex(1);

  GroupBox1 = widgets::Named(new QGroupBox(" Averaging:", this), "GroupBox1");
  Label1 = widgets::Named(new QLabel("Average of", GroupBox1), "Label1");
  SpinEdit1 = widgets::Named(MakeSpin(GroupBox1, 1, 10, 1, true), "SpinEdit1");
  Label2 = widgets::Named(new QLabel("measurements", GroupBox1), "Label2");
  CheckBox1 = widgets::Named(new QCheckBox("Smoothing of graphic data", GroupBox1), "CheckBox1");
  auto* avg = new QGridLayout(GroupBox1);
  avg->addWidget(Label1, 0, 0);
  avg->addWidget(SpinEdit1, 0, 1);
  avg->addWidget(Label2, 0, 2);
  avg->addWidget(CheckBox1, 1, 0, 1, 3);

  RadioGroup2 = widgets::Named(new widgets::RadioGroup(this), "RadioGroup2");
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
    picker->setChooser([this](const QColor& current) { return platform::dialogs().chooseColor(this, current); });
  }
  connect(ColorPickCombo1, &widgets::ColorPickCombo::changed, this, &TForm4::ColorPickCombo1Changed);
  connect(ColorPickCombo2, &widgets::ColorPickCombo::changed, this, &TForm4::ColorPickCombo2Changed);
  connect(SpinEdit2, &QSpinBox::valueChanged, this, &TForm4::SpinEdit2Change);
  connect(SpinEdit3, &QSpinBox::valueChanged, this, &TForm4::SpinEdit3Change);
  connect(CheckBox2, &QCheckBox::clicked, this, &TForm4::CheckBox2Click);
  connect(CheckBox3, &QCheckBox::clicked, this, &TForm4::CheckBox3Click);
  connect(CheckBox4, &QCheckBox::clicked, this, &TForm4::CheckBox4Click);
  connect(CheckBox5, &QCheckBox::clicked, this, &TForm4::CheckBox5Click);
  connect(Edit1, &QLineEdit::textChanged, this, &TForm4::Edit1Change);
  connect(Edit2, &QLineEdit::textChanged, this, &TForm4::Edit2Change);
  connect(Edit3, &QLineEdit::textChanged, this, &TForm4::Edit3Change);
  connect(Edit4, &QLineEdit::textChanged, this, &TForm4::Edit4Change);
  connect(CheckBox6, &QCheckBox::clicked, this, &TForm4::CheckBox6Click);
  connect(CheckBox7, &QCheckBox::clicked, this, &TForm4::CheckBox7Click);

  // A dense screen gets the smaller font.
  if (QScreen* screen = this->screen(); screen && screen->logicalDotsPerInch() > 96) {
    QFont f = font();
    f.setPointSize(7);
    setFont(f);
  }
}

QGroupBox* TForm4::buildGraphGroup(const QString& title, QLabel*& colorLabel, widgets::ColorPickCombo*& color,
                                   QLabel*& widthLabel, QSpinBox*& width, QCheckBox*& stepped,
                                   QCheckBox*& dots, QLabel*& titleLabel, QLineEdit*& titleEdit,
                                   const QString& titleCaption, const QString& titleText, QLabel*& dateLabel,
                                   QLineEdit*& dateEdit, QLabel*& scaleLabel, widgets::IntEdit*& bottom,
                                   QLabel*& dash, widgets::IntEdit*& top, int bottomValue, int topValue,
                                   QCheckBox*& autoScale) {
  auto* box = new QGroupBox(title, this);
  colorLabel = new QLabel("Graph color:", box);
  color = new widgets::ColorPickCombo(box);
  widthLabel = new QLabel("Linewidth:", box);
  width = MakeSpin(box, 1, 5, 1, false);
  stepped = new QCheckBox("Stepped", box);
  dots = new QCheckBox("Show dots", box);
  titleLabel = new QLabel(titleCaption, box);
  titleEdit = new QLineEdit(titleText, box);
  titleEdit->setStyleSheet(widgets::kFieldStyle);
  dateLabel = new QLabel("Date text:", box);
  dateEdit = new QLineEdit("Date:", box);
  dateEdit->setStyleSheet(widgets::kFieldStyle);
  scaleLabel = new QLabel("Scale:", box);
  bottom = new widgets::IntEdit(box);
  bottom->setValue(bottomValue);
  bottom->setStyleSheet(widgets::kFieldStyle);
  bottom->setMaximumWidth(60);
  dash = new QLabel("-", box);
  top = new widgets::IntEdit(box);
  top->setValue(topValue);
  top->setStyleSheet(widgets::kFieldStyle);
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

int TForm4::AveragingCount() const {
  bool ok = false;
  const int v = SpinEdit1->text().trimmed().toInt(&ok);
  return ok ? v : 1;
}

void TForm4::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

void TForm4::FormActivate() {
  ColorPickCombo1->setSelectedColor(PressureGraphColor);
  ColorPickCombo2->setSelectedColor(TemperatureGraphColor);
}

void TForm4::ApplyGraphColor(GraphTarget& graph, const QColor& color) {
  graph.recolor(color);
  if (&graph == &pressure_)
    PressureGraphColor = color;
  else
    TemperatureGraphColor = color;
}

void TForm4::ColorPickCombo1Changed() { ApplyGraphColor(pressure_, ColorPickCombo1->selectedColor()); }
void TForm4::ColorPickCombo2Changed() { ApplyGraphColor(temperature_, ColorPickCombo2->selectedColor()); }
void TForm4::SpinEdit2Change() { pressure_.setLineWidth(SpinEdit2->value()); }
void TForm4::SpinEdit3Change() { temperature_.setLineWidth(SpinEdit3->value()); }
void TForm4::CheckBox2Click() { pressure_.setStairs(CheckBox2->isChecked()); }
void TForm4::CheckBox3Click() { temperature_.setStairs(CheckBox3->isChecked()); }
void TForm4::CheckBox4Click() { pressure_.setDots(CheckBox4->isChecked()); }
void TForm4::CheckBox5Click() { temperature_.setDots(CheckBox5->isChecked()); }
void TForm4::Edit1Change() { pressure_.setTitleLine(Edit1->text()); }
void TForm4::Edit2Change() { temperature_.setTitleLine(Edit2->text()); }

QString TForm4::FooterText(const QLineEdit* edit) const {
  return platform::DateLineText(edit->text(), platform::Today());
}

void TForm4::Edit3Change() { pressure_.setFooterLine(FooterText(Edit3)); }
void TForm4::Edit4Change() { temperature_.setFooterLine(FooterText(Edit4)); }

void TForm4::AutomaticScaleClick(QCheckBox* box, widgets::IntEdit* bottom, widgets::IntEdit* top,
                                 GraphTarget& g) {
  const bool on = box->isChecked();
  bottom->setEnabled(!on);
  top->setEnabled(!on);
  if (on && g.pointCount() > 0) {
    g.applyAutomaticScale();
    return;
  }
  g.applyFixedLimits(bottom->value(), top->value());
}

void TForm4::CheckBox6Click() { AutomaticScaleClick(CheckBox6, IntEdit1, IntEdit2, pressure_); }
void TForm4::CheckBox7Click() { AutomaticScaleClick(CheckBox7, IntEdit3, IntEdit4, temperature_); }

void TForm4::ApplyFixedLimits() {
  if (!CheckBox6->isChecked()) pressure_.applyFixedLimits(IntEdit1->value(), IntEdit2->value());
  if (!CheckBox7->isChecked()) temperature_.applyFixedLimits(IntEdit3->value(), IntEdit4->value());
}

}  // namespace kestrova::settings
