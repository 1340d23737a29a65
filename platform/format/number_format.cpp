#include "number_format.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace kestrova::platform {

QString FormatFixed(double value, int significant, int decimals, QChar decimalPoint) {
  if (!std::isfinite(value)) return QString::number(value);
  // The value as 15 significant digits, the precision a double carries, so
  // that 1013.15 (stored as 1013.14999...) rounds as the half it stands for.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
  std::string digits;
  digits += buf[0];
  digits.append(buf + 2, 14);
  int exponent = std::atoi(buf + 17);  // the first digit's weight is 10^exponent

  // Number of digits to keep: up to `significant`, and no further right
  // than `decimals` places after the point.
  int keep = std::min(significant, exponent + 1 + decimals);
  std::string kept;
  if (keep < 0) {
    kept = "0";
  } else {
    kept = digits.substr(0, keep);
    const bool roundUp = keep < static_cast<int>(digits.size()) && digits[keep] >= '5';
    if (roundUp) {
      int i = keep - 1;
      for (; i >= 0; --i) {
        if (kept[i] == '9') {
          kept[i] = '0';
        } else {
          ++kept[i];
          break;
        }
      }
      if (i < 0) {  // 9.99 -> 10.0: one more integer digit
        kept.insert(kept.begin(), '1');
        ++exponent;
        ++keep;
      }
    }
    if (kept.empty()) kept = "0";
  }

  // Place the point: the first kept digit has weight 10^exponent.
  std::string intPart, fracPart;
  const int intDigits = exponent + 1;
  for (int pos = 0; pos < static_cast<int>(kept.size()); ++pos) {
    if (pos < intDigits)
      intPart += kept[pos];
    else
      fracPart += kept[pos];
  }
  if (intDigits > static_cast<int>(kept.size())) intPart.append(intDigits - kept.size(), '0');
  if (intDigits < 0) fracPart.insert(0, std::string(-intDigits, '0'));
  if (intPart.empty()) intPart = "0";
  if (static_cast<int>(fracPart.size()) > decimals) fracPart.resize(decimals);
  fracPart.append(decimals - fracPart.size(), '0');

  const bool zero = intPart.find_first_not_of('0') == std::string::npos &&
                    fracPart.find_first_not_of('0') == std::string::npos;
  QString out;
  if (value < 0 && !zero) out += QLatin1Char('-');
  out += QString::fromLatin1(intPart.c_str());
  if (decimals > 0) {
    out += decimalPoint;
    out += QString::fromLatin1(fracPart.c_str());
  }
  return out;
}

}  // namespace kestrova::platform
