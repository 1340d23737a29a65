#include "station/barometer_window/barometer_panel.h"

#include <QLocale>

namespace kestrova::station {

BarometerPanel::BarometerPanel(BarometerLink& barometer, QWidget* parent) : QLabel(parent), barometer_(barometer) {
  setObjectName("BarometerPanel");
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWordWrap(true);
  setTextFormat(Qt::PlainText);
  setMargin(4);
  connect(&barometer_, &BarometerLink::changed, this, &BarometerPanel::ShowBarometer);
  ShowBarometer();
}

void BarometerPanel::ShowBarometer() {
  const auto language = BarometerLink::CurrentTextLanguage();
  QString text = barometer_.Summary(language, QLocale::system().decimalPoint());
  setText(text);
  // An active alarm stands out.
  setStyleSheet(barometer_.ActiveAlarms().isEmpty() ? QString() : QStringLiteral("color: rgb(160, 0, 0);"));
}

}  // namespace kestrova::station
