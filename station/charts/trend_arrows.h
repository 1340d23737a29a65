// The 15 x 15 trend arrows shown at the corner of each graph, and the choice
// between them.
#pragma once

#include <QImage>
#include <QPixmap>

namespace kestrova::charts {

enum class Trend { Up, Right, Down };

// `ArrowUp` red, `ArrowRight` blue, `ArrowDown` green (0, 128, 0), each
// 15 x 15 pixels, opaque on a fully transparent background, no smoothing.
QImage ArrowImage(Trend trend);
QPixmap ArrowPixmap(Trend trend);

// A value rounded to one decimal, a value exactly halfway going to the even
// tenth (1013.25 -> 1013.2, 1013.35 -> 1013.4 as far as the double allows).
double RoundToTenth(double value);

// Up when the new tenth is larger than the previous one, down when smaller,
// right when equal.
Trend TrendBetween(double previousTenth, double currentTenth);

}  // namespace kestrova::charts
