#include "station/pictures/trend_arrows.h"

#include <cfenv>
#include <cmath>

namespace kestrova::station::pictures {

namespace {

constexpr int kSide = 15;

void Set(QImage& image, int column, int row, QRgb color) {
  if (column >= 0 && column < kSide && row >= 0 && row < kSide) image.setPixel(column, row, color);
}

// The upward arrow: shaft columns 6..8, rows 6..14; head rows 0..5, one
// pixel wide at the tip and two wider per row, centred on column 7.
void DrawUp(QImage& image, QRgb color, bool mirrored) {
  auto row = [mirrored](int r) { return mirrored ? kSide - 1 - r : r; };
  for (int r = 6; r <= 14; ++r)
    for (int c = 6; c <= 8; ++c) Set(image, c, row(r), color);
  for (int r = 0; r <= 5; ++r)
    for (int c = 7 - r; c <= 7 + r; ++c) Set(image, c, row(r), color);
}

// The right arrow: shaft rows 6..8 from column 0 to 8; head from column 9
// (rows 2..12), one row less at top and bottom per column, tip at column 14, row 7.
void DrawRight(QImage& image, QRgb color) {
  for (int c = 0; c <= 8; ++c)
    for (int r = 6; r <= 8; ++r) Set(image, c, r, color);
  for (int c = 9; c <= 14; ++c) {
    const int inset = c - 9;
    for (int r = 2 + inset; r <= 12 - inset; ++r) Set(image, c, r, color);
  }
}

}  // namespace

QImage ArrowImage(Trend trend) {
  QImage image(kSide, kSide, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  switch (trend) {
    case Trend::Up: DrawUp(image, qRgb(255, 0, 0), false); break;
    case Trend::Down: DrawUp(image, qRgb(0, 128, 0), true); break;
    case Trend::Right: DrawRight(image, qRgb(0, 0, 255)); break;
  }
  return image;
}

QPixmap ArrowPixmap(Trend trend) { return QPixmap::fromImage(ArrowImage(trend)); }

}  // namespace kestrova::station::pictures
