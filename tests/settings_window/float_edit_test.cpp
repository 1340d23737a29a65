#include "platform/widgets/float_edit.h"

#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>

namespace kestrova::platform::widgets {
namespace {

TEST(FloatEdit, ParsesInExtendedPrecision) {
  const struct {
    const char* text;
    std::optional<long double> value;
  } cases[] = {
      {"", 0.0L},
      {"-", 0.0L},
      {"  ", 0.0L},
      {"1.03", std::strtold("1.03", nullptr)},
      {"1,03", std::strtold("1.03", nullptr)},
      {"-7.9", std::strtold("-7.9", nullptr)},
      {"+2", 2.0L},
      {"abc", std::nullopt},
      {"1.2.3", std::nullopt},
      {"--1", std::nullopt},
      {"1e3", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseDecimal(c.text), c.value);
  }
  EXPECT_GT(*ParseDecimal("-7.9"), static_cast<long double>(-7.9)) << "nearer -7.9 than the double is";
}

TEST(FloatEdit, ShowsFifteenSignificantDigits) {
  EXPECT_EQ(DecimalText(1.0L, "."), "1");
  EXPECT_EQ(DecimalText(-7.875L, ","), "-7,875");
  EXPECT_EQ(DecimalText(0.1L, "."), "0.1");
  EXPECT_EQ(DecimalText(1.0L / 3, "."), "0.333333333333333");
}

TEST(FloatEdit, TypingOnlyNumberCharacters) {
  FloatEdit edit;
  QTest::keyClicks(&edit, "-1x,5a");
  EXPECT_EQ(edit.text(), "-1,5");
  EXPECT_EQ(edit.value(), 1.5L * -1);
}

}  // namespace
}  // namespace kestrova::platform::widgets
