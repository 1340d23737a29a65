// The 15 x 15 trend arrows shown at the corner of each graph, and the choice
// between them.
#pragma once

#include <QImage>
#include <QPixmap>

#include "measurement/measurement.h"

namespace kestrova::station::pictures {

using measurement::Trend;

// `ArrowUp` red, `ArrowRight` blue, `ArrowDown` green (0, 128, 0), each
// 15 x 15 pixels, opaque on a fully transparent background, no smoothing.
QImage ArrowImage(Trend trend);
QPixmap ArrowPixmap(Trend trend);

}  // namespace kestrova::station::pictures
