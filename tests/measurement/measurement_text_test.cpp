#include "measurement/measurement_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrova::measurement {
namespace {

const QLocale kPoint(QLocale::C);
const QLocale kComma(QStringLiteral("nl_NL"));

TEST(MeasurementText, PressureHasFiveSignificantDigitsAndOneDecimal) {
  const struct {
    const char* name;
    double value;
    const char* text;
  } cases[] = {
      {"exact half goes up", 1013.25, "1013.3"},
      {"half meant in decimal goes up", 1013.15, "1013.2"},
      {"below half goes down", 1013.24, "1013.2"},
      {"whole number gets its decimal", 1013.0, "1013.0"},
      {"carry through the nines", 999.95, "1000.0"},
      {"carry into a sixth digit", 9999.95, "10000.0"},
      {"five digits leave no decimal", 12345.6, "12346.0"},
      {"more than five digits round the units", 123456.78, "123460.0"},
      {"huge value stays fixed point", 1.5e9, "1500000000.0"},
      {"small value", 0.04, "0.0"},
      {"small value rounds up to a tenth", 0.05, "0.1"},
      {"zero", 0.0, "0.0"},
      {"negative half away from zero", -1.25, "-1.3"},
      {"negative rounding to zero has no sign", -0.04, "0.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatPressureCell(c.value, kPoint), QString::fromLatin1(c.text));
  }
}

TEST(MeasurementText, TemperatureHasFourSignificantDigitsAndTwoDecimals) {
  const struct {
    const char* name;
    double value;
    const char* text;
  } cases[] = {
      {"half meant in decimal goes up", 21.345, "21.35"},
      {"plain value", 21.3, "21.30"},
      {"negative gets two decimals", -3.5, "-3.50"},
      {"negative half away from zero", -3.505, "-3.51"},
      {"negative just below half", -3.5049, "-3.50"},
      {"offset in sixteenths", 21.3 + 0.0625, "21.36"},
      {"three integer digits leave one decimal", 123.456, "123.50"},
      {"four integer digits leave none", 1234.5, "1235.00"},
      {"below the last place", 0.004, "0.00"},
      {"half of the last place", 0.005, "0.01"},
      {"negative below the last place has no sign", -0.004, "0.00"},
      {"negative half of the last place", -0.005, "-0.01"},
      {"carry to a new digit", 9.999, "10.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatTemperatureCell(c.value, kPoint), QString::fromLatin1(c.text));
  }
}

TEST(MeasurementText, NumbersTakeTheLocaleDecimalSeparatorOnly) {
  EXPECT_EQ(FormatPressureCell(1013.25, kComma), QStringLiteral("1013,3"));
  EXPECT_EQ(FormatTemperatureCell(-3.5, kComma), QStringLiteral("-3,50"));
  // No group separators, ASCII minus even where the locale has another sign.
  EXPECT_EQ(FormatPressureCell(12345.6, QLocale(QStringLiteral("de_DE"))), QStringLiteral("12346,0"));
  EXPECT_EQ(FormatTemperatureCell(-1.0, QLocale(QStringLiteral("sv_SE"))), QStringLiteral("-1,00"));
}

TEST(MeasurementText, ValuesThatAreNoNumbers) {
  EXPECT_EQ(FormatPressureCell(std::numeric_limits<double>::quiet_NaN(), kPoint), QStringLiteral("NAN"));
  EXPECT_EQ(FormatTemperatureCell(-std::numeric_limits<double>::infinity(), kPoint), QStringLiteral("-INF"));
}

TEST(MeasurementText, TimeAndDayTexts) {
  EXPECT_EQ(TimeText(9, 5, 0), QStringLiteral("9.05.00"));
  EXPECT_EQ(TimeText(14, 30, 10), QStringLiteral("14.30.10"));
  EXPECT_EQ(TimeText(QTime(0, 0, 0)), QStringLiteral("0.00.00"));
  EXPECT_EQ(TimeText(QTime(23, 59, 59)), QStringLiteral("23.59.59"));

  EXPECT_EQ(MakeDayText(QDate(2013, 3, 6)), QStringLiteral("6-3-2013"));
  EXPECT_EQ(MakeDayText(QDate(2012, 2, 3)), QStringLiteral("3-2-2012"));
  EXPECT_EQ(MakeDayText(QDate(2012, 12, 31)), QStringLiteral("31-12-2012"));
}

TEST(MeasurementText, DateTimeCellIsShortDateTwoBlanksAndTime) {
  EXPECT_EQ(FormatDateTimeCell(QDate(2013, 3, 6), TimeText(9, 5, 0), kComma), QStringLiteral("06-03-2013  9.05.00"));
  EXPECT_EQ(FormatDateTimeCell(QDate(2013, 3, 6), TimeText(14, 30, 10), QLocale(QStringLiteral("en_US"))),
            QStringLiteral("3/6/13  14.30.10"));
}

}  // namespace
}  // namespace kestrova::measurement
