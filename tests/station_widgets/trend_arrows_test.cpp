// The trend arrows, pixel by pixel, and the choice between them.
#include "station/pictures/trend_arrows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kc = kestrova::station::pictures;

namespace {

// The shapes as the design describes them, row by row: which columns are set.
bool InUp(int x, int y) {
  if (y <= 5) return x >= 7 - y && x <= 7 + y;  // head: 1, 3, ... 11 pixels
  return x >= 6 && x <= 8;                      // shaft rows 6..14
}

bool InRight(int x, int y) {
  if (x <= 8) return y >= 6 && y <= 8;           // shaft from column 0
  return y >= 2 + (x - 9) && y <= 12 - (x - 9);  // head narrowing to the tip
}

}  // namespace

TEST(ArrowImage, EveryPixelAsDesigned) {
  struct Case {
    const char* name;
    kc::Trend trend;
    QRgb color;
    bool (*inside)(int, int);
  };
  const Case cases[] = {
      {"up, red", kc::Trend::Up, qRgb(255, 0, 0), InUp},
      {"down, green, up mirrored", kc::Trend::Down, qRgb(0, 128, 0), [](int x, int y) { return InUp(x, 14 - y); }},
      {"right, blue", kc::Trend::Right, qRgb(0, 0, 255), InRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = kc::ArrowImage(c.trend);
    ASSERT_EQ(image.size(), QSize(15, 15));
    ASSERT_TRUE(image.hasAlphaChannel());
    int set = 0;
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 15; ++x) {
        const QRgb p = image.pixel(x, y);
        if (c.inside(x, y)) {
          EXPECT_EQ(p, c.color) << x << "," << y;
          ++set;
        } else {
          EXPECT_EQ(qAlpha(p), 0) << x << "," << y;
        }
      }
    EXPECT_EQ(set, 63);  // 27 in the shaft, 36 in the head
  }
  // A few landmarks.
  const QImage up = kc::ArrowImage(kc::Trend::Up);
  EXPECT_EQ(qAlpha(up.pixel(7, 0)), 255);
  EXPECT_EQ(qAlpha(up.pixel(6, 0)), 0);
  EXPECT_EQ(qAlpha(up.pixel(2, 5)), 255);
  EXPECT_EQ(qAlpha(up.pixel(12, 5)), 255);
  EXPECT_EQ(qAlpha(up.pixel(5, 6)), 0);
  const QImage right = kc::ArrowImage(kc::Trend::Right);
  EXPECT_EQ(qAlpha(right.pixel(14, 7)), 255);
  EXPECT_EQ(qAlpha(right.pixel(14, 6)), 0);
  EXPECT_EQ(qAlpha(right.pixel(9, 2)), 255);
  EXPECT_EQ(qAlpha(right.pixel(9, 12)), 255);
  EXPECT_EQ(qAlpha(right.pixel(0, 5)), 0);
  const QImage down = kc::ArrowImage(kc::Trend::Down);
  EXPECT_EQ(qAlpha(down.pixel(7, 14)), 255);
  EXPECT_EQ(qAlpha(down.pixel(6, 14)), 0);
}
