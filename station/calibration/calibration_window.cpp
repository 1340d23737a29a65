#include "calibration_window.h"

#include <QGridLayout>

#include "window_parts.h"
#include "window_texts.h"

namespace kestrova::station {

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
  setObjectName("TForm3");
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  Label1 = widgets::Named(new QLabel(this), "Label1");
  Label2 = widgets::Named(new QLabel(this), "Label2");
  FloatEdit1 = widgets::Named(new widgets::FloatEdit(this), "FloatEdit1");
  FloatEdit2 = widgets::Named(new widgets::FloatEdit(this), "FloatEdit2");
  FloatEdit1->setText("0,0");
  FloatEdit2->setText("0,0");
  for (auto* edit : {FloatEdit1, FloatEdit2}) {
    edit->setStyleSheet(widgets::kFieldStyle);
    edit->setMaximumWidth(70);
  }
  BitBtn1 = widgets::Named(new QPushButton(QStringLiteral("OK"), this), "BitBtn1");
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

  auto* g = new QGridLayout(this);
  g->addWidget(Label1, 0, 0);
  g->addWidget(FloatEdit1, 0, 1);
  g->addWidget(Label2, 1, 0);
  g->addWidget(FloatEdit2, 1, 1);
  g->addWidget(BitBtn1, 2, 0, 1, 2, Qt::AlignHCenter);
  g->setSizeConstraint(QLayout::SetFixedSize);
  language::ApplyBuiltInWindowTexts(this, u"TForm3");
}

}  // namespace kestrova::station
