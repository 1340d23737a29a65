#include "window_parts.h"
#include "wunder_window.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "number_format.h"
#include "window_texts.h"

namespace kestrova::publish {
namespace {
QLabel* SunkenPanel(QWidget* parent, const char* name) {
  auto* p = widgets::Named(new QLabel(parent), name);
  p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  p->setMinimumWidth(120);
  return p;
}
}  // namespace

QString HpaToInchesText(double hpa) {
  return platform::FormatFixed(hpa * 0.029534091313264402, 6, 3, ".");
}

QString CelsiusToFahrenheitText(double celsius) {
  return platform::FormatFixed(celsius * 1.8 + 32, 4, 2, ".");
}

TfWunder::TfWunder(QWidget* parent) : QDialog(parent) {
  setObjectName("TfWunder");
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  GroupBox1 = widgets::Named(new QGroupBox(this), "GroupBox1");
  Label7 = widgets::Named(new QLabel(GroupBox1), "Label7");
  HotLabel1 = widgets::Named(new QLabel(GroupBox1), "HotLabel1");
  Label1 = widgets::Named(new QLabel(GroupBox1), "Label1");
  Edit1 = widgets::Named(new QLineEdit(GroupBox1), "Edit1");
  Label2 = widgets::Named(new QLabel(GroupBox1), "Label2");
  Edit2 = widgets::Named(new QLineEdit(GroupBox1), "Edit2");
  Edit2->setEchoMode(QLineEdit::Password);
  Label5 = widgets::Named(new QLabel(GroupBox1), "Label5");
  Memo1 = widgets::Named(new QPlainTextEdit(GroupBox1), "Memo1");
  Memo1->setReadOnly(true);
  Memo1->setFocusPolicy(Qt::NoFocus);
  Memo1->setFixedHeight(Memo1->fontMetrics().lineSpacing() * 2 + 10);
  Label3 = widgets::Named(new QLabel(GroupBox1), "Label3");
  Panel1 = SunkenPanel(GroupBox1, "Panel1");
  Label4 = widgets::Named(new QLabel(GroupBox1), "Label4");
  Panel2 = SunkenPanel(GroupBox1, "Panel2");
  Label6 = widgets::Named(new QLabel(GroupBox1), "Label6");
  ComboBox1 = widgets::Named(new QComboBox(GroupBox1), "ComboBox1");
  ComboBox1->setEditable(true);
  ComboBox1->addItems(QStringList(10, QString()));
  for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2),
                     static_cast<QWidget*>(Memo1), static_cast<QWidget*>(ComboBox1)})
    w->setStyleSheet(widgets::kFieldStyle);

  auto* g = new QGridLayout(GroupBox1);
  int row = 0;
  for (auto [label, field] : {std::pair<QWidget*, QWidget*>{Label7, HotLabel1}, {Label1, Edit1},
                              {Label2, Edit2}, {Label5, Memo1}, {Label3, Panel1}, {Label4, Panel2},
                              {Label6, ComboBox1}}) {
    g->addWidget(label, row, 0);
    g->addWidget(field, row++, 1);
  }
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(GroupBox1);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  language::ApplyBuiltInWindowTexts(this, u"TfWunder");
  ComboBox1->setCurrentIndex(0);
}

}  // namespace kestrova::publish
