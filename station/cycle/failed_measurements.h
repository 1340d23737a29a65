// Measurements in a row that delivered no reading. A sensor that went away
// without a removal notice (its simulator killed, a device that fails every
// exchange) keeps its handle, and every reading through it fails. After
// kLimit failed measurements in a row the station closes the device and
// searches again, and once more at every failed measurement after that,
// until a reading comes through.
#pragma once

namespace kestrova::station {

class FailedMeasurements {
 public:
  static constexpr int kLimit = 3;

  // Counts one measurement; true when the station should close the device
  // and search again.
  bool Record(bool delivered) {
    inARow_ = delivered ? 0 : inARow_ + 1;
    return inARow_ >= kLimit;
  }

 private:
  int inARow_ = 0;
};

}  // namespace kestrova::station
