#include "platform/format/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace kestrova::platform {

namespace {

constexpr int kDigitsKept = 15;  // what a double carries reliably

// Adds one to a string of decimal digits, growing it on overflow ("999" -> "1000").
void IncrementDigits(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

}  // namespace

QString FormatFixed(double value, int significantDigits, int decimals, const QString& decimalPoint) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  significantDigits = std::clamp(significantDigits, 1, kDigitsKept);
  decimals = std::clamp(decimals, 0, 30);

  // The magnitude as 15 digits d0.d1...d14 times 10^exponent.
  std::string digits;
  int exponent = 0;
  if (value != 0.0) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", kDigitsKept - 1, std::fabs(value));
    const std::string text(buffer);
    const auto e = text.find('e');
    digits = text.substr(0, 1) + text.substr(2, e - 2);
    exponent = std::stoi(text.substr(e + 1));
  }

  // Digits that survive both limits; the last kept one stands for 10^scale.
  std::string kept;
  int scale = -decimals;
  if (!digits.empty()) {
    const int keep = std::min(significantDigits, exponent + 1 + decimals);
    if (keep >= 0) {
      kept = digits.substr(0, static_cast<std::size_t>(keep));
      scale = exponent + 1 - keep;
      if (keep < kDigitsKept && digits[static_cast<std::size_t>(keep)] >= '5') {
        IncrementDigits(kept);  // half or more of the last place: away from zero
      }
    }
  }

  // As an integer count of 10^-decimals, then the separator put in.
  std::string units = kept + std::string(static_cast<std::size_t>(scale + decimals), '0');
  const auto firstNonZero = units.find_first_not_of('0');
  const bool zero = firstNonZero == std::string::npos;
  units = zero ? std::string() : units.substr(firstNonZero);
  if (units.size() < static_cast<std::size_t>(decimals) + 1) {
    units.insert(0, static_cast<std::size_t>(decimals) + 1 - units.size(), '0');
  }
  QString result = QString::fromLatin1(units.data(), static_cast<qsizetype>(units.size() - decimals));
  if (decimals > 0) {
    result += decimalPoint;
    result += QString::fromLatin1(units.data() + units.size() - decimals, decimals);
  }
  if (value < 0 && !zero) result.prepend(u'-');
  return result;
}

}  // namespace kestrova::platform
