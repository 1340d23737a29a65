#include "ftp_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QVBoxLayout>

#include "window_texts.h"

namespace kestrova::publish {
namespace {
const char kEditStyle[] = "background-color: rgb(255, 255, 225);";

template <typename T>
T* Named(T* w, const char* name) {
  w->setObjectName(QLatin1String(name));
  return w;
}

QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* e = Named(new QLineEdit(parent), name);
  e->setStyleSheet(kEditStyle);
  return e;
}
}  // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  setObjectName("TForm2");
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  auto* panel = Named(new QFrame(this), "Panel1");
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);

  Label1 = Named(new QLabel(panel), "Label1");
  EdtFtpHost = Edit(panel, "EdtFtpHost");
  Label2 = Named(new QLabel(panel), "Label2");
  edtFtpUser = Edit(panel, "edtFtpUser");
  Label3 = Named(new QLabel(panel), "Label3");
  edtFtpPassword = Edit(panel, "edtFtpPassword");
  edtFtpPassword->setEchoMode(QLineEdit::Password);
  Button1 = Named(new QPushButton(panel), "Button1");
  Label4 = Named(new QLabel(panel), "Label4");
  Edit1 = Edit(panel, "Edit1");
  Label5 = Named(new QLabel(panel), "Label5");
  FTPstatusPanel = Named(new QLabel(panel), "FTPstatusPanel");
  FTPstatusPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  FTPstatusPanel->setMinimumWidth(220);
  CheckBox1 = Named(new QCheckBox(panel), "CheckBox1");
  Edit2 = Edit(panel, "Edit2");
  CheckBox2 = Named(new QCheckBox(panel), "CheckBox2");
  Edit3 = Edit(panel, "Edit3");
  CheckBox3 = Named(new QCheckBox(panel), "CheckBox3");
  Edit4 = Edit(panel, "Edit4");
  CheckBox4 = Named(new QCheckBox(panel), "CheckBox4");
  Edit5 = Edit(panel, "Edit5");
  RadioGroup1 = Named(new widgets::RadioGroup(panel, 3), "RadioGroup1");
  RadioGroup1->setItems(QStringList(14, QString()));

  auto* g = new QGridLayout(panel);
  int row = 0;
  for (auto [label, edit] : {std::pair<QWidget*, QWidget*>{Label1, EdtFtpHost}, {Label2, edtFtpUser},
                             {Label3, edtFtpPassword}}) {
    g->addWidget(label, row, 0);
    g->addWidget(edit, row++, 1);
  }
  g->addWidget(Button1, row++, 1, Qt::AlignLeft);
  g->addWidget(Label4, row, 0);
  g->addWidget(Edit1, row++, 1);
  g->addWidget(Label5, row, 0);
  g->addWidget(FTPstatusPanel, row++, 1);
  for (auto [box, edit] : {std::pair<QWidget*, QWidget*>{CheckBox1, Edit2}, {CheckBox2, Edit3},
                           {CheckBox3, Edit4}, {CheckBox4, Edit5}}) {
    g->addWidget(box, row, 0);
    g->addWidget(edit, row++, 1);
  }
  g->addWidget(RadioGroup1, row, 0, 1, 2);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(panel);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  language::ApplyBuiltInWindowTexts(this, u"TForm2");
  if (Edit2->text().isEmpty()) Edit2->setText("Pressure.png");
  if (Edit3->text().isEmpty()) Edit3->setText("Temperature.png");
  if (Edit4->text().isEmpty()) Edit4->setText("Barometer.png");
  if (Edit5->text().isEmpty()) Edit5->setText("Thermometer.png");
}

}  // namespace kestrova::publish
