// The barometer on the main window: which pressure is shown and its value,
// the 3-hour tendency with its WMO code, the forecast and an active alarm,
// in the interface language. A view of the station's BarometerLink.
#pragma once

#include <QLabel>

#include "station/core/barometer_link.h"

namespace kestrova::station {

class BarometerPanel : public QLabel {
  Q_OBJECT
 public:
  BarometerPanel(BarometerLink& barometer, QWidget* parent = nullptr);

  // Shows the barometer as it stands now.
  void ShowBarometer();

 private:
  BarometerLink& barometer_;
};

}  // namespace kestrova::station
