// The barometer's words: every one present in both languages, told apart,
// and the alarm messages with their values.
#include "barometry/texts.h"

#include <gtest/gtest.h>

#include <QSet>

void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace kestrova::barometry {
namespace {

constexpr TextLanguage kLanguages[] = {TextLanguage::English, TextLanguage::Dutch};

// Each list: every entry non-empty and no two alike, in each language.
void ExpectDistinct(const char* what, const std::function<QString(int, TextLanguage)>& text, int count) {
  for (TextLanguage language : kLanguages) {
    QSet<QString> seen;
    for (int i = 0; i < count; ++i) {
      const QString t = text(i, language);
      EXPECT_FALSE(t.isEmpty()) << what << " " << i;
      EXPECT_FALSE(seen.contains(t)) << what << " " << i << " repeats " << t.toStdString();
      seen.insert(t);
    }
  }
}

TEST(BarometryTexts, EveryListIsCompleteInBothLanguages) {
  ExpectDistinct(
      "tendency word", [](int i, TextLanguage l) { return TendencyWordText(TendencyWord(i), l); }, 9);
  ExpectDistinct(
      "characteristic", [](int i, TextLanguage l) { return CharacteristicText(i, l); }, 9);
  ExpectDistinct(
      "forecast", [](int i, TextLanguage l) { return ForecastText(char('A' + i), l); }, 26);
  ExpectDistinct(
      "pressure kind", [](int i, TextLanguage l) { return PressureKindName(PressureKind(i), l); }, 3);
  ExpectDistinct(
      "pressure unit", [](int i, TextLanguage l) { return UnitName(PressureUnit(i), l); }, 4);
  EXPECT_EQ(CharacteristicText(9, TextLanguage::English), "");
  EXPECT_EQ(ForecastText('a', TextLanguage::Dutch), "");
}

TEST(BarometryTexts, RepresentativeWordsInBothLanguages) {
  const struct {
    QString english, dutch;
    std::function<QString(TextLanguage)> text;
  } cases[] = {
      {"Falling quickly", "Snel dalend",
       [](TextLanguage l) { return TendencyWordText(TendencyWord::FallingQuickly, l); }},
      {"Steady", "Gelijkblijvend", [](TextLanguage l) { return TendencyText(Tendency{true}, l); }},
      {"Settled fine", "Bestendig mooi weer", [](TextLanguage l) { return ForecastText('A', l); }},
      {"Stormy, much rain", "Stormachtig, veel regen", [](TextLanguage l) { return ForecastText('Z', l); }},
      {"Sea-level pressure (QFF)", "Luchtdruk op zeeniveau (QFF)",
       [](TextLanguage l) { return PressureKindName(PressureKind::SeaLevel, l); }},
      {"inches of mercury", "inch kwik", [](TextLanguage l) { return UnitName(PressureUnit::InHg, l); }},
      {"Increasing, then decreasing", "Stijgend, daarna dalend",
       [](TextLanguage l) { return CharacteristicText(0, l); }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text(TextLanguage::English), c.english);
    EXPECT_EQ(c.text(TextLanguage::Dutch), c.dutch);
  }
  EXPECT_TRUE(TendencyText(Tendency{}, TextLanguage::English).startsWith("Not enough data"));
  EXPECT_TRUE(TendencyText(Tendency{}, TextLanguage::Dutch).startsWith("Nog te weinig"));
}

TEST(BarometryTexts, AlarmMessagesCarryTheValuesInTheUnitShown) {
  const AlarmEvent fall{AlarmKind::FallingQuickly, true, -4.12, -3.6};
  const AlarmEvent high{AlarmKind::High, false, 1029.4, 1030.0};
  EXPECT_EQ(AlarmSummary(fall, TextLanguage::English), "Pressure falling quickly");
  EXPECT_EQ(AlarmSummary(high, TextLanguage::Dutch), "Luchtdruk weer onder de bovengrens");
  EXPECT_EQ(AlarmBody(fall, PressureUnit::Hpa, TextLanguage::English), "-4.1 hPa in 3 hours (alarm at -3.6 hPa)");
  EXPECT_EQ(AlarmBody(fall, PressureUnit::InHg, TextLanguage::Dutch, ","),
            "-0,12 inHg in 3 uur (alarm bij -0,11 inHg)");
  EXPECT_EQ(AlarmBody(high, PressureUnit::Hpa, TextLanguage::English), "1029.4 hPa (high limit 1030.0 hPa)");
}

}  // namespace
}  // namespace kestrova::barometry
