#include "instrument_texts.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace kestrova::instruments {

QRgb LiquidColorFor(double temperature) {
    return temperature > 0 ? kLiquidWarm : kLiquidCold;
}

QString FormatFixed(double value, int precision, int decimals, QChar decimalPoint) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    precision = std::max(1, precision);
    decimals = std::max(0, decimals);

    // Eighteen significant digits first, as an extended value carries, then the
    // rounding to what is shown.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17e", std::fabs(value));
    std::string digits;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits.push_back(*p);
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    int wholeDigits = exponent + 1;  // digits before the point
    const bool negative = std::signbit(value);

    if (value != 0 && wholeDigits > precision) {
        QString text = QString::number(value, 'E', precision - 1);
        text.replace(QLatin1Char('.'), decimalPoint);
        // Three exponent digits: 1.23E+003.
        const qsizetype e = text.indexOf(QLatin1Char('E'));
        if (e >= 0 && e + 2 <= text.size()) {
            QString mantissa = text.left(e + 2);
            QString power = text.mid(e + 2);
            text = mantissa + power.rightJustified(3, QLatin1Char('0'));
        }
        return text;
    }

    // Keep the digits that survive both limits; round half away from zero.
    int keep = std::min(precision, wholeDigits + decimals);
    std::string kept;
    if (value == 0 || keep < 0) {
        kept.clear();
    } else {
        kept = digits.substr(0, static_cast<size_t>(keep));
        const bool roundUp = digits[static_cast<size_t>(keep)] >= '5';
        if (roundUp) {
            int i = keep - 1;
            while (i >= 0 && kept[static_cast<size_t>(i)] == '9') kept[static_cast<size_t>(i--)] = '0';
            if (i >= 0) {
                ++kept[static_cast<size_t>(i)];
            } else {
                kept.insert(kept.begin(), '1');
                ++wholeDigits;
            }
        }
    }

    // Place the kept digits around the point: kept[i] stands for
    // 10^(wholeDigits - 1 - i).
    auto digitAt = [&](int index) {
        return index >= 0 && index < static_cast<int>(kept.size()) ? kept[static_cast<size_t>(index)]
                                                                   : '0';
    };
    std::string whole, fraction;
    for (int i = 0; i < wholeDigits; ++i) whole.push_back(digitAt(i));
    for (int f = 0; f < decimals; ++f) fraction.push_back(digitAt(wholeDigits + f));
    if (whole.empty()) whole = "0";
    const bool allZero = kept.find_first_not_of('0') == std::string::npos;

    QString text;
    if (negative && !allZero) text += QLatin1Char('-');
    text += QString::fromLatin1(whole.c_str());
    if (decimals > 0) {
        text += decimalPoint;
        text += QString::fromLatin1(fraction.c_str());
    }
    return text;
}

QString PressureText(double hpa, const QLocale& locale) {
    return FormatFixed(hpa, 5, 1, locale.decimalPoint().at(0)) + QStringLiteral(" hPa.");
}

QString TemperatureText(double celsius, const QLocale& locale) {
    return FormatFixed(celsius, 3, 1, locale.decimalPoint().at(0)) + QStringLiteral(" \u00B0C.");
}

}  // namespace kestrova::instruments
