// The main window's status line: a view of the station's status parts
// (station/core/station_status.h), one label each, in the order of the parts:
// the parts kept whole (the sensor, the last measurement) in the upper row,
// the others (the uploads, and what comes) in the lower one.
// A part that tells of a problem is shown in red; a part without a text is
// not shown. Where the window is too narrow for all of them, the parts not
// kept whole end in "..."; each label's tool tip has its whole text and the
// part's detail.
//
// Each label is named "Status_<part name>" ("Status_sensor", "Status_ftp",
// ...), so tests find it by name.
#pragma once

#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QStatusBar>
#include <array>

#include "station/core/station_status.h"

namespace kestrova::station {

class StatusLine : public QStatusBar {
  Q_OBJECT
 public:
  // The status outlives the line.
  explicit StatusLine(StationStatus& status, QWidget* parent = nullptr);

 private:
  void Show(const QString& name);

  StationStatus& status_;
  std::array<QHBoxLayout*, 2> rows_{};
  QMap<QString, QLabel*> labels_;
};

}  // namespace kestrova::station
