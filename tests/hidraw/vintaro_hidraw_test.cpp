// Vintaro on the real device path: the built library loaded by file, its
// five exports against a made-up sensor; vintaro-read, also as an ordinary
// user the node shuts out.
#include <gtest/gtest.h>

#include <cmath>

#include "sensor/compensation.h"
#include "sensor/protocol.h"
#include "tests/hidraw/mock_sensor_bed.h"
#include "tests/hidraw/ordinary_program.h"
#include "tests/library/vintaro_host.h"

namespace kestrova::testing {
namespace {

using Interface = MockUsbDevice::Interface;

MockUsbDevice Sensor(double hpa, double celsius) {
  MockUsbDevice d;
  d.model.values = {celsius, hpa};
  return d;
}

// The library's reading of `d` at `oversampling`, offsets added.
std::pair<double, double> Expected(const MockUsbDevice& d, int oversampling, double pressureOffset,
                                   double temperatureOffset) {
  const auto& c = d.model.coefficients;
  const std::uint16_t ut = sim::RawTemperatureFor(c, d.model.values.temperatureC);
  const std::uint32_t up = sim::RawPressureFor(c, ut, d.model.values.pressureHpa, oversampling);
  const auto v = *sensor::CompensateReading(c, ut, up, oversampling);
  return {v.PressureHpa() + pressureOffset, v.TemperatureC() + temperatureOffset};
}

class VintaroOnHidraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MockSensorBed::Preloaded()) << "run under umockdev-wrapper";
    ASSERT_TRUE(api_.Load()) << api_.error;
  }
  MockSensorBed bed_;
  VintaroApi api_;
};

// The five exports on the first of two sensors: readings exact at each
// oversampling with the offsets it keeps, offsets set and read back (and in
// the next reading), the handle closed; nothing plugged in: no handle.
TEST_F(VintaroOnHidraw, TheFiveExportsOnTheFirstSensor) {
  EXPECT_EQ(api_.GetHandle(), VINTARO_NO_DEVICE) << "nothing plugged in";
  MockUsbDevice first = Sensor(995.2, 4.25);
  first.offsets = {0x08, 0xFC};  // +0.5 hPa, -0.25 °C
  const int sensor = bed_.Plug(first);
  bed_.Plug(Sensor(1020.0, 30.0));

  const std::int32_t handle = api_.GetHandle();
  ASSERT_NE(handle, VINTARO_NO_DEVICE);
  for (int oversampling = 0; oversampling <= sensor::kHighestOversampling; ++oversampling) {
    SCOPED_TRACE(oversampling);
    double pressure = NAN, temperature = NAN;
    api_.GetPressureAndTemperature(handle, static_cast<std::uint8_t>(oversampling), &pressure, &temperature);
    const auto [p, t] = Expected(first, oversampling, 0.5, -0.25);
    EXPECT_EQ(pressure, p);
    EXPECT_EQ(temperature, t);
  }
  api_.SetOffsets(handle, 1.03, -0.5);
  EXPECT_EQ(bed_.Offsets(sensor), (sim::OffsetCodes{0x10, 0xF8}));
  double pressureOffset = NAN, temperatureOffset = NAN;
  api_.GetOffsets(handle, &pressureOffset, &temperatureOffset);
  EXPECT_EQ(pressureOffset, 1.0);
  EXPECT_EQ(temperatureOffset, -0.5);
  double pressure = NAN, temperature = NAN;
  api_.GetPressureAndTemperature(handle, 3, &pressure, &temperature);
  EXPECT_EQ(pressure, Expected(first, 3, 1.0, -0.5).first);
  api_.Close(handle);
  const std::size_t sent = bed_.Received(sensor).size();
  api_.GetPressureAndTemperature(handle, 3, &pressure, &temperature);
  EXPECT_EQ(bed_.Received(sensor).size(), sent) << "a closed handle reaches nothing";
}

// vintaro-read reads the sensor; run as a user the node shuts out, it says
// that the sensor is there and what to do, with a status of its own; once
// the node lets everyone in, it reads as that user too.
TEST_F(VintaroOnHidraw, VintaroReadSaysWhenTheSensorIsThereButShut) {
  const MockUsbDevice d = Sensor(1013.25, 20.0);
  const int sensor = bed_.Plug(d);
  const auto [p, t] = Expected(d, 3, 0, 0);
  char line[64];
  std::snprintf(line, sizeof line, "%.2f hPa %.2f C\n", p, t);
  const ProcessResult root = RunProcess({VINTARO_READ_BINARY});
  EXPECT_EQ(root.exitCode, 0) << root.err;
  EXPECT_EQ(root.out, line);

  bed_.OpenToOthers();
  const ProgramCopies copies({VINTARO_READ_BINARY, VINTARO_LIBRARY_SONAME_FILE});
  const std::map<std::string, std::string> env{{"LD_LIBRARY_PATH", copies.Folder()}, {"HOME", "/"}};
  const auto shut = RunAsOrdinaryUser({copies.Path("vintaro-read")}, env);
  if (!shut) GTEST_SKIP() << "no ordinary user to run vintaro-read as";
  EXPECT_EQ(shut->exitCode, 4) << shut->err;
  EXPECT_EQ(shut->out, "");
  EXPECT_EQ(shut->err, "vintaro-read: the sensor " + bed_.Node(sensor) +
                           " is plugged in, but this user may not open it.\n"
                           "Install the udev rule 69-kestrova-sensor.rules and plug the sensor in again;\n"
                           "'kestrova --check-sensor' tells more.\n");

  bed_.SetNodeMode(sensor, 0666);
  const auto open = RunAsOrdinaryUser({copies.Path("vintaro-read")}, env);
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(open->exitCode, 0) << open->err;
  EXPECT_EQ(open->out, line);
}

}  // namespace
}  // namespace kestrova::testing
