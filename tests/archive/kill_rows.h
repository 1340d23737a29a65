// The measurements of the kill test, the same in the child and the test.
#pragma once

#include <QDateTime>

#include "measurement/measurement.h"

namespace kestrova::archive::testing {

inline measurement::Measurement KillRow(int i) {
  measurement::Measurement m;
  m.time = QDateTime(QDate(2024, 5, 1), QTime(0, 0, 0, 3), Qt::LocalTime).addSecs(qint64(i) * 5);
  m.pressure = 990 + (i * 7919 % 4001) * 0.01 + 1e-9 * i;
  m.temperature = -10 + (i * 104729 % 3001) * 0.01;
  m.averagingCount = 1 + i % 10;
  return m;
}

}  // namespace kestrova::archive::testing
