// Fixed-point text of a number: rounded to at most `significant` significant
// digits and at most `decimals` decimals (halves away from zero, on the
// number taken at 15 significant digits), then written with exactly
// `decimals` decimals.
// 1013.25 with (5, 1) gives "1013.3"; 100.04 with (4, 2) gives "100.00".
// Only the separator is the caller's: digits and the minus sign stay ASCII.
// A result of zero has no minus sign; NaN and infinities give "NAN", "INF"
// and "-INF".
#pragma once

#include <QString>

namespace kestrova::platform {

QString FormatFixed(double value, int significant, int decimals, const QString& decimalPoint = QStringLiteral("."));

}  // namespace kestrova::platform
