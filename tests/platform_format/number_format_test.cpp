#include "platform/format/number_format.h"

#include <gtest/gtest.h>

namespace kestrova::platform {
namespace {

TEST(FormatFixed, SignificantDigitsDecimalsAndRounding) {
  const struct {
    const char* name;
    double value;
    int sig, dec;
    const char* text;
  } cases[] = {
      {"pressure half away from zero", 1013.25, 5, 1, "1013.3"},
      {"pressure padded", 1013.0, 5, 1, "1013.0"},
      {"pressure carry into a new digit", 999.95, 5, 1, "1000.0"},
      {"pressure below 1000 keeps one decimal", 987.75, 5, 1, "987.8"},
      {"temperature two decimals", 21.35, 4, 2, "21.35"},
      {"temperature negative", -3.5, 4, 2, "-3.50"},
      {"a half stored a little below still counts as a half", 21.345, 4, 2, "21.35"},
      {"1013.15 rounds up", 1013.15, 5, 1, "1013.2"},
      {"four significant digits leave 100.0", 100.04, 4, 2, "100.00"},
      {"fahrenheit of 21.37", 21.37 * 1.8 + 32, 4, 2, "70.47"},
      {"fahrenheit of -12.5", -12.5 * 1.8 + 32, 4, 2, "9.50"},
      {"inches of 1013.25", 1013.25 * 0.029534091313264402, 6, 3, "29.925"},
      {"inches of 1035.7 (30.58847)", 1035.7 * 0.029534091313264402, 6, 3, "30.588"},
      {"inches of 1000", 1000 * 0.029534091313264402, 6, 3, "29.534"},
      {"caption three significant digits", 21.35, 3, 1, "21.4"},
      {"caption three significant digits, negative", -12.25, 3, 1, "-12.3"},
      {"zero", 0.0, 4, 2, "0.00"},
      {"a small negative that rounds to zero has no sign", -0.001, 4, 2, "0.00"},
      {"small value", 0.05, 4, 2, "0.05"},
      {"large value beyond the significant digits", 123456.0, 5, 1, "123460.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatFixed(c.value, c.sig, c.dec), QString::fromLatin1(c.text));
  }
}

TEST(FormatFixed, DecimalSeparator) { EXPECT_EQ(FormatFixed(1013.25, 5, 1, ","), "1013,3"); }

}  // namespace
}  // namespace kestrova::platform
