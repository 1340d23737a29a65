/*
 * Checks that ParseUsbDeviceName splits a device interface name at its # separators into vendor,
 * product and instance, and also keeps the whole IDs part. The cases show how literal the search
 * is. Lower-case text finds no vendor. A composite interface keeps its &MI_ suffix in the product.
 * A name with no parts yields empty fields.
 */
#include "sensor/usb_device_name.h"

#include <gtest/gtest.h>

namespace kestrova::sensor {
namespace {

TEST(ParseUsbDeviceName, Parts) {
  const struct {
    const char* name;
    const char* in;
    const char* vendor;
    const char* product;
    const char* instance;
  } cases[] = {
      {"the sensor", "\\\\?\\USB#VID_0C45&PID_7405#5&1A2B3C4D&0&2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", "0C45",
       "7405", "5&1A2B3C4D&0&2"},
      {"lower case: &P is searched as written, PID_ in upper case", "\\\\?\\usb#vid_0c45&pid_7405#abc#{x}", "", "7405",
       "abc"},
      {"composite interface does not match", "\\\\?\\USB#VID_0C45&PID_7405&MI_00#7&1&0#{x}", "0C45", "7405&MI_00",
       "7&1&0"},
      {"empty name", "", "", "", ""},
      {"no parts", "garbage", "", "", ""},
      {"no &P: no vendor", "\\\\?\\USB#VID_0C45#i#{x}", "", "", "i"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UsbDeviceName n = ParseUsbDeviceName(c.in);
    EXPECT_EQ(n.vendorId, c.vendor);
    EXPECT_EQ(n.productId, c.product);
    EXPECT_EQ(n.instance, c.instance);
  }
}

TEST(ParseUsbDeviceName, IdsPartAndABusPathInstance) {
  const UsbDeviceName n =
      ParseUsbDeviceName("\\\\?\\USB#VID_0C45&PID_7405#1-1.2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}");
  EXPECT_EQ(n.vendorId, "0C45");
  EXPECT_EQ(n.productId, "7405");
  // A bus-path instance with dashes and dots is kept as it stands.
  EXPECT_EQ(n.instance, "1-1.2");
  EXPECT_EQ(n.ids, "VID_0C45&PID_7405");
}

}  // namespace
}  // namespace kestrova::sensor
