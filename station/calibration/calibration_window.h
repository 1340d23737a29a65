// The calibration window: the two offsets stored in the sensor, shown and
// edited in extended precision.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "float_edit.h"

namespace kestrova::station {

class TForm3 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm3(QWidget* parent = nullptr);

  QLabel* Label1;
  QLabel* Label2;
  widgets::FloatEdit* FloatEdit1;  // pressure offset, hPa
  widgets::FloatEdit* FloatEdit2;  // temperature offset, degrees C
  QPushButton* BitBtn1;            // OK
};

}  // namespace kestrova::station
