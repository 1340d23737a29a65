// The calibration window: the two offsets stored in the sensor, shown and
// edited in extended precision.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <optional>

#include "platform/widgets/float_edit.h"

namespace kestrova::station {

class TForm3 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm3(QWidget* parent = nullptr);

  // Puts the sensor's offsets into the edits.
  void ShowOffsets(long double pressure, long double temperature);
  // What the edits hold; nullopt for a text that is no number.
  std::optional<long double> PressureOffset() const;
  std::optional<long double> TemperatureOffset() const;

 private:
  QLabel* pressureLabel_;                                // Label1
  QLabel* temperatureLabel_;                             // Label2
  platform::widgets::FloatEdit* pressureOffsetEdit_;     // FloatEdit1, hPa
  platform::widgets::FloatEdit* temperatureOffsetEdit_;  // FloatEdit2, degrees C
  QPushButton* okButton_;                                // BitBtn1
};

}  // namespace kestrova::station
