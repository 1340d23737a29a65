// The calibration window: the offsets stored in the sensor. Its controls
// arrive with calibration; until then it is an empty window.
#pragma once

#include <QDialog>

namespace kestrova::station {

class TForm3 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm3(QWidget* parent = nullptr) : QDialog(parent) {
    setObjectName("TForm3");
    setWindowTitle("Calibration");
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
  }
};

}  // namespace kestrova::station
