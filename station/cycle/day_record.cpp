#include "station/cycle/day_record.h"

namespace kestrova::station {

void DayRecord::Add(const Measurement& m) {
  day_.append(m);
  latest_ = m;
  emit added(m);
}

void DayRecord::Clear() {
  day_.clear();
  emit cleared();
}

}  // namespace kestrova::station
