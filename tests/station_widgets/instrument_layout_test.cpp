// The page arithmetic of the size sliders.
#include "station/pictures/instrument_layout.h"

#include <gtest/gtest.h>

#include "tests/station_widgets/test_support.h"

namespace ki = kestrova::station::pictures;

// The barometer centres on W div 4 and the thermometer on (W div 4) x 3, both on the line y = 150.
// The extra pixel of width goes to the right: 275 on a 600 page gives left 150 - 276/2 = 12, top
// 150 - 137 = 13, size 276 x 275.
TEST(PlaceInstruments, CentresOnTheQuartersAndTheLine150) {
  struct Case {
    const char* name;
    bool barometer;
    ki::ThermometerStyle style;
    int value;
    int pageWidth;
    const char* language;
    QRect geometry;
    const char* caption;
  };
  using S = ki::ThermometerStyle;
  // The vertical column is v/3 + 1 wide: 275 gives 92, centred as 450 - 46 = 404. The caption
  // names height before width. Only the exact spelling "Nederlands" chooses Dutch text, and
  // "nederlands" falls back to English.
  const Case cases[] = {
      {"barometer 275", true, S::Round, 275, 600, "English", {12, 13, 276, 275}, "Size: 275 x 275 px."},
      {"barometer 290", true, S::Round, 290, 600, "English", {5, 5, 291, 290}, "Size: 290 x 290 px."},
      {"barometer 75", true, S::Round, 75, 600, "English", {112, 113, 76, 75}, "Size: 75 x 75 px."},
      {"barometer in Dutch", true, S::Round, 275, 600, "Nederlands", {12, 13, 276, 275}, "Maat: 275 x 275 px."},
      {"round thermometer 275", false, S::Round, 275, 600, "English", {312, 13, 276, 275}, "Size: 275 x 275 px."},
      {"round thermometer 75", false, S::Round, 75, 600, "English", {412, 113, 76, 75}, "Size: 75 x 75 px."},
      {"vertical thermometer 275", false, S::Vertical, 275, 600, "English", {404, 13, 92, 275}, "Size: 275 x 92 px."},
      {"vertical thermometer 290", false, S::Vertical, 290, 600, "English", {402, 5, 97, 290}, "Size: 290 x 97 px."},
      {"vertical thermometer 75", false, S::Vertical, 75, 600, "English", {437, 113, 26, 75}, "Size: 75 x 26 px."},
      {"vertical thermometer in Dutch",
       false,
       S::Vertical,
       275,
       600,
       "Nederlands",
       {404, 13, 92, 275},
       "Maat: 275 x 92 px."},
      // (W div 4) x 3, not W x 3 div 4: 603 div 4 = 150, so 450 and not 452.
      {"third quarter uses W div 4 times 3",
       false,
       S::Round,
       275,
       603,
       "English",
       {312, 13, 276, 275},
       "Size: 275 x 275 px."},
      {"first quarter of an odd page",
       true,
       S::Round,
       200,
       607,
       "English",
       {151 - 100, 50, 201, 200},
       "Size: 200 x 200 px."},
      {"only the exact name is Dutch", true, S::Round, 75, 600, "nederlands", {112, 113, 76, 75}, "Size: 75 x 75 px."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ki::InstrumentPlacement p =
        c.barometer ? ki::PlaceBarometer(c.value, c.pageWidth, QString::fromUtf8(c.language))
                    : ki::PlaceThermometer(c.value, c.pageWidth, c.style, QString::fromUtf8(c.language));
    EXPECT_EQ(p.geometry, c.geometry);
    EXPECT_EQ(p.sizeCaption, QString::fromUtf8(c.caption));
  }
}

// Placement depends only on its arguments, so placing the round gauge again after the vertical one
// gives the same rectangle. Both centres land on 450 of a 600 page: for v = 180 the vertical width
// is 61 and its left is 420, and 420 + 30 = 450.
TEST(PlaceInstruments, SwitchingTheThermometerStyleKeepsItsCentre) {
  // Switching to the vertical thermometer and back lays out the one that
  // becomes visible with the same slider value, on the same centre.
  for (int v : {75, 180, 275, 290}) {
    SCOPED_TRACE(v);
    const auto round = ki::PlaceThermometer(v, 600, ki::ThermometerStyle::Round, "English");
    const auto vertical = ki::PlaceThermometer(v, 600, ki::ThermometerStyle::Vertical, "English");
    const auto back = ki::PlaceThermometer(v, 600, ki::ThermometerStyle::Round, "English");
    EXPECT_EQ(round.geometry, back.geometry);
    EXPECT_EQ(vertical.geometry.height(), round.geometry.height());
    EXPECT_EQ(vertical.geometry.width(), v / 3 + 1);
    EXPECT_EQ(vertical.geometry.top(), round.geometry.top());
    EXPECT_EQ(vertical.geometry.left() + vertical.geometry.width() / 2, 450);
    EXPECT_EQ(round.geometry.left() + round.geometry.width() / 2, 450);
  }
}
