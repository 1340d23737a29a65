// Fixed-point text of a number: rounded to at most `significant` significant
// digits and at most `decimals` decimals (halves away from zero, on the
// number taken at 15 significant digits), then written with exactly
// `decimals` decimals.
// 1013.25 with (5, 1) gives "1013.3"; 100.04 with (4, 2) gives "100.00".
#pragma once

#include <QChar>
#include <QString>

namespace kestrova::platform {

QString FormatFixed(double value, int significant, int decimals, QChar decimalPoint = QLatin1Char('.'));

}  // namespace kestrova::platform
