// The hidraw platform (hidapi, libudev) and the sensor layer on it, against
// made-up USB devices as a real machine has them: the listing with what it
// knows unopened, the match among decoys, exact readings at every
// oversampling, offsets and strings, a kernel that hands back the report ID,
// a sensor pulled out while in use, and a node this user may not open.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/hid/hid_platforms.h"
#include "sensor/compensation.h"
#include "sensor/hid_unit.h"
#include "sensor/protocol.h"
#include "tests/hidraw/mock_sensor_bed.h"
#include "tests/support/ordinary_user.h"

namespace kestrova::testing {
namespace {

using Interface = MockUsbDevice::Interface;
using sensor::ExchangeStatus;

MockUsbDevice Device(std::uint16_t vendorId, std::uint16_t productId, std::vector<Interface> interfaces,
                     std::string serial = "MOCK0001") {
  MockUsbDevice d;
  d.vendorId = vendorId;
  d.productId = productId;
  d.interfaces = std::move(interfaces);
  d.serial = std::move(serial);
  return d;
}

// What the chip's compensation gives for the raw values the sensor sends
// for its true values: the only right answer, to the last bit.
sensor::CompensatedValues Expected(const sim::ModelConfig& m, int oversampling) {
  const std::uint16_t ut = sim::RawTemperatureFor(m.coefficients, m.values.temperatureC);
  const std::uint32_t up = sim::RawPressureFor(m.coefficients, ut, m.values.pressureHpa, oversampling);
  return *sensor::CompensateReading(m.coefficients, ut, up, oversampling);
}

class HidrawSensor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MockSensorBed::Preloaded()) << "run under umockdev-wrapper";
    bed_ = std::make_unique<MockSensorBed>();
  }

  sensor::HidAccess Access() { return {hidraw_.get(), {}}; }
  std::unique_ptr<sensor::HidDevice> Open(const std::string& node) { return hidraw_->Open(node); }

  std::unique_ptr<MockSensorBed> bed_;
  std::unique_ptr<sensor::HidPlatform> hidraw_ = platform::MakeHidrawPlatform();
};

// A machine with a keyboard, a camera's buttons of the sensor's vendor, a
// sensor whose first interface is a keyboard, and a second sensor: the
// listing tells each interface's IDs, strings, interface and usage without
// opening it, and only the sensors' own interfaces are taken, the first
// listed by both rules.
TEST_F(HidrawSensor, TheListingKnowsEachInterfaceAndOnlyTheSensorsAreTaken) {
  bed_->Plug(Device(0x046D, 0xC31C, {Interface::Keyboard}, "KBD"));
  bed_->Plug(Device(0x0C45, 0x6300, {Interface::Keyboard}, "CAM"));
  const int first = bed_->Plug(Device(0x0C45, 0x7405, {Interface::Keyboard, Interface::Sensor}, "A"));
  const int second = bed_->Plug(Device(0x0C45, 0x7405, {Interface::Sensor}, "B"));

  const auto listed = hidraw_->ListDevices();
  ASSERT_TRUE(listed.has_value());
  const struct Row {
    std::string node;
    std::uint16_t vendorId, productId;
    std::string serial;
    int interfaceNumber;
    std::uint16_t usagePage;
  } rows[] = {
      {"/dev/hidraw0", 0x046D, 0xC31C, "KBD", 0, 0x0001}, {"/dev/hidraw1", 0x0C45, 0x6300, "CAM", 0, 0x0001},
      {"/dev/hidraw2", 0x0C45, 0x7405, "A", 0, 0x0001},   {"/dev/hidraw3", 0x0C45, 0x7405, "A", 1, 0xFF00},
      {"/dev/hidraw4", 0x0C45, 0x7405, "B", 0, 0xFF00},
  };
  ASSERT_EQ(listed->size(), std::size(rows));
  for (std::size_t i = 0; i < listed->size(); ++i) {
    const sensor::HidListed& d = (*listed)[i];
    SCOPED_TRACE(rows[i].node);
    EXPECT_EQ(d.path, rows[i].node);
    EXPECT_TRUE(d.known);
    EXPECT_EQ(d.attributes.vendorId, rows[i].vendorId);
    EXPECT_EQ(d.attributes.productId, rows[i].productId);
    EXPECT_EQ(d.attributes.versionNumber, 0x0100);
    EXPECT_EQ(d.serialNumber, rows[i].serial);
    EXPECT_EQ(d.manufacturer, "Kestrova Test");
    EXPECT_EQ(d.product, "USB Barometer (made up)");
    EXPECT_EQ(d.interfaceNumber, rows[i].interfaceNumber);
    EXPECT_EQ(d.usagePage, rows[i].usagePage);
  }
  EXPECT_EQ(hidraw_->ListPaths()->size(), listed->size());

  const auto found = sensor::FindSensors(Access(), false);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].listed.path, bed_->Node(first, 1));
  EXPECT_EQ(found[1].listed.path, bed_->Node(second));
  EXPECT_TRUE(found[0].opens && found[1].opens);
  EXPECT_EQ(sensor::FindSensorPath(Access(), false), bed_->Node(first, 1));
  EXPECT_EQ(sensor::FindSensorPath(Access(), true), bed_->Node(first, 1))
      << "the camera's buttons have the vendor's ID, but no interface of the sensor's kind";
  EXPECT_TRUE(bed_->Received(first).empty() && bed_->Received(second).empty()) << "nothing was sent";
}

// Readings through the real node equal, to the bit, what the compensation
// gives for the raw values the sensor sent: at each oversampling, for a
// kernel that hands over 8 bytes and one that puts the report ID in front.
TEST_F(HidrawSensor, ReadingsAreExactAtEveryOversampling) {
  for (const bool idInFront : {false, true}) {
    SCOPED_TRACE(idInFront ? "9 bytes, report ID first" : "8 bytes");
    MockUsbDevice spec = Device(0x0C45, 0x7405, {Interface::Sensor});
    spec.model.values = {18.5, 1008.4};
    spec.reportIdInFront = idInFront;
    const int sensorNumber = bed_->Plug(spec);
    const auto device = Open(bed_->Node(sensorNumber));
    ASSERT_NE(device, nullptr);
    for (int oversampling = 0; oversampling <= sensor::kHighestOversampling; ++oversampling) {
      SCOPED_TRACE(oversampling);
      sensor::SensorSession session(oversampling == 2 ? sensor::StationProfile() : sensor::LibraryProfile(),
                                    sensor::PlainWait);
      ASSERT_EQ(session.ReadCoefficients(*device), ExchangeStatus::Ok);
      const auto reading = session.ReadCompensated(*device, oversampling);
      ASSERT_TRUE(reading.has_value());
      const auto expected = Expected(spec.model, oversampling);
      EXPECT_EQ(reading->b5, expected.b5);
      EXPECT_EQ(reading->pressurePa, expected.pressurePa);
    }
    bed_->Unplug(sensorNumber);
  }
}

// Offsets written go into the sensor as their codes and come back from it;
// the device's attributes and strings come from the open node.
TEST_F(HidrawSensor, OffsetsAndTheDeviceStrings) {
  MockUsbDevice spec = Device(0x0C45, 0x7405, {Interface::Sensor}, "SN-4711");
  spec.release = 0x0213;
  const int sensorNumber = bed_->Plug(spec);
  const auto device = Open(bed_->Node(sensorNumber));
  ASSERT_NE(device, nullptr);

  sensor::SensorSession writer(sensor::StationProfile(), sensor::PlainWait);
  ASSERT_TRUE(writer.WriteOffsets(*device, 1.03L, -0.5L));
  EXPECT_EQ(bed_->Offsets(sensorNumber), (sim::OffsetCodes{0x10, 0xF8}));
  sensor::SensorSession reader(sensor::LibraryProfile(), sensor::PlainWait);
  ASSERT_EQ(reader.ReadOffsets(*device), ExchangeStatus::Ok);
  EXPECT_EQ(reader.Offsets().pressure, 1.0);
  EXPECT_EQ(reader.Offsets().temperature, -0.5);

  const auto attributes = hidraw_->Attributes(*device);
  ASSERT_TRUE(attributes.has_value());
  EXPECT_EQ(attributes->vendorId, 0x0C45);
  EXPECT_EQ(attributes->productId, 0x7405);
  EXPECT_EQ(attributes->versionNumber, 0x0213);
  EXPECT_EQ(hidraw_->String(*device, sensor::HidString::Manufacturer), "Kestrova Test");
  EXPECT_EQ(hidraw_->String(*device, sensor::HidString::Product), "USB Barometer (made up)");
  EXPECT_EQ(hidraw_->String(*device, sensor::HidString::SerialNumber), "SN-4711");
}

// Pulled out while in use: a node that fails in the middle of the exchanges
// (EIO, a hang-up) is a device gone; one whose records and node went without
// a word no longer answers, and the search no longer finds it. Neither
// gives a value.
TEST_F(HidrawSensor, APulledSensorGivesNoValue) {
  for (const bool nodeFails : {true, false}) {
    SCOPED_TRACE(nodeFails ? "the node fails" : "gone without a word");
    const int sensorNumber = bed_->Plug(Device(0x0C45, 0x7405, {Interface::Sensor}));
    const auto device = Open(bed_->Node(sensorNumber));
    ASSERT_NE(device, nullptr);
    sensor::SensorSession session(sensor::StationProfile(), sensor::PlainWait);
    ASSERT_EQ(session.ReadCoefficients(*device), ExchangeStatus::Ok);
    if (nodeFails) {
      bed_->FailNodes(sensorNumber);
      EXPECT_EQ(session.Exchange(*device, sensor::kCmdStartTemperature, 0), ExchangeStatus::DeviceGone);
    } else {
      bed_->Silence(sensorNumber);
      bed_->Unplug(sensorNumber, /*announce=*/false);
      EXPECT_EQ(session.Exchange(*device, sensor::kCmdStartTemperature, 0), ExchangeStatus::NoAnswer);
    }
    EXPECT_FALSE(session.ReadCompensated(*device, sensor::kStationOversampling).has_value());
    bed_->Unplug(sensorNumber, false);
    EXPECT_EQ(sensor::FindSensorPath(Access(), false), "");
  }
}

// A node only root may open, searched by an ordinary user: the sensor is
// found from the listing, as one this user may not open; opened up, it is
// taken.
TEST_F(HidrawSensor, ASensorThisUserMayNotOpenIsFoundAsSuch) {
  const int sensorNumber = bed_->Plug(Device(0x0C45, 0x7405, {Interface::Sensor}, "LOCKED"));
  bed_->OpenToOthers();
  const std::string node = bed_->Node(sensorNumber);
  const auto search = [this, node](bool opens) {
    return [this, node, opens]() -> std::string {
      const auto found = sensor::FindSensors(Access(), false);
      if (found.size() != 1) return "found " + std::to_string(found.size()) + " sensors";
      if (found[0].listed.path != node || found[0].listed.serialNumber != "LOCKED") return "another sensor found";
      if (found[0].opens != opens) return opens ? "it does not open" : "it opens";
      if (sensor::FindSensorPath(Access(), false) != (opens ? node : "")) return "FindSensorPath disagrees";
      return {};
    };
  };
  const auto mayNot = RunAsOrdinaryUser(search(false));
  if (!mayNot) GTEST_SKIP() << "no ordinary user to search as";
  EXPECT_EQ(*mayNot, "");
  bed_->SetNodeMode(sensorNumber, 0666);
  EXPECT_EQ(RunAsOrdinaryUser(search(true)).value_or("?"), "");
}

}  // namespace
}  // namespace kestrova::testing
