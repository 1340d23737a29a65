#include "station/calibration/calibration_window.h"

#include <QGridLayout>

#include "language/widgets/window_texts.h"
#include "platform/widgets/window_parts.h"

namespace kestrova::station {

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
  setObjectName("TForm3");
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  pressureLabel_ = platform::widgets::Named(new QLabel(this), "Label1");
  temperatureLabel_ = platform::widgets::Named(new QLabel(this), "Label2");
  pressureOffsetEdit_ = platform::widgets::Named(new platform::widgets::FloatEdit(this), "FloatEdit1");
  temperatureOffsetEdit_ = platform::widgets::Named(new platform::widgets::FloatEdit(this), "FloatEdit2");
  pressureOffsetEdit_->setText("0,0");
  temperatureOffsetEdit_->setText("0,0");
  for (auto* edit : {pressureOffsetEdit_, temperatureOffsetEdit_}) {
    edit->setStyleSheet(platform::widgets::kFieldStyle);
    edit->setMaximumWidth(70);
  }
  okButton_ = platform::widgets::Named(new QPushButton(QStringLiteral("OK"), this), "BitBtn1");
  okButton_->setDefault(true);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

  auto* g = new QGridLayout(this);
  g->addWidget(pressureLabel_, 0, 0);
  g->addWidget(pressureOffsetEdit_, 0, 1);
  g->addWidget(temperatureLabel_, 1, 0);
  g->addWidget(temperatureOffsetEdit_, 1, 1);
  g->addWidget(okButton_, 2, 0, 1, 2, Qt::AlignHCenter);
  g->setSizeConstraint(QLayout::SetFixedSize);
  language::ApplyBuiltInWindowTexts(this, u"TForm3");
}

void TForm3::ShowOffsets(long double pressure, long double temperature) {
  pressureOffsetEdit_->setValue(pressure);
  temperatureOffsetEdit_->setValue(temperature);
}

std::optional<long double> TForm3::PressureOffset() const { return pressureOffsetEdit_->value(); }
std::optional<long double> TForm3::TemperatureOffset() const { return temperatureOffsetEdit_->value(); }

}  // namespace kestrova::station
