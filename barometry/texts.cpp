#include "barometry/texts.h"

#include <cmath>
#include <iterator>

namespace kestrova::barometry {
namespace {

// clang-format off
constexpr TextPair kPressureUnitNames[] = {
    {"hectopascal", "hectopascal"},
    {"millibar", "millibar"},
    {"millimetres of mercury", "millimeter kwik"},
    {"inches of mercury", "inch kwik"},
    {"kilopascal", "kilopascal"},
};

constexpr TextPair kTemperatureUnitNames[] = {
    {"degrees Celsius", "graden Celsius"},
    {"degrees Fahrenheit", "graden Fahrenheit"},
};

constexpr TextPair kPressureKindNames[] = {
    {"Station pressure (QFE)", "Luchtdruk op stationshoogte (QFE)"},
    {"Altimeter setting (QNH)", "Hoogtemeterinstelling (QNH)"},
    {"Sea-level pressure (QFF)", "Luchtdruk op zeeniveau (QFF)"},
};

// In the order of TendencyWord.
constexpr TextPair kTendencyWords[] = {
    {"Steady", "Gelijkblijvend"},
    {"Rising slowly", "Langzaam stijgend"},
    {"Rising", "Stijgend"},
    {"Rising quickly", "Snel stijgend"},
    {"Rising very rapidly", "Zeer snel stijgend"},
    {"Falling slowly", "Langzaam dalend"},
    {"Falling", "Dalend"},
    {"Falling quickly", "Snel dalend"},
    {"Falling very rapidly", "Zeer snel dalend"},
};

constexpr TextPair kNotEnoughData{"Not enough data yet: the tendency needs 3 hours of measurements",
                                  "Nog te weinig metingen: de tendens heeft 3 uur aan metingen nodig"};

// WMO code table 0200, codes 0 to 8.
constexpr TextPair kCharacteristics[] = {
    {"Increasing, then decreasing", "Stijgend, daarna dalend"},
    {"Increasing, then steady; or increasing, then increasing more slowly",
     "Stijgend, daarna gelijk; of stijgend, daarna langzamer stijgend"},
    {"Increasing (steadily or unsteadily)", "Stijgend (gelijkmatig of ongelijkmatig)"},
    {"Decreasing or steady, then increasing; or increasing, then increasing more rapidly",
     "Dalend of gelijk, daarna stijgend; of stijgend, daarna sneller stijgend"},
    {"Steady", "Gelijk"},
    {"Decreasing, then increasing", "Dalend, daarna stijgend"},
    {"Decreasing, then steady; or decreasing, then decreasing more slowly",
     "Dalend, daarna gelijk; of dalend, daarna langzamer dalend"},
    {"Decreasing (steadily or unsteadily)", "Dalend (gelijkmatig of ongelijkmatig)"},
    {"Steady or increasing, then decreasing; or decreasing, then decreasing more rapidly",
     "Gelijk of stijgend, daarna dalend; of dalend, daarna sneller dalend"},
};

// The forecasts A to Z.
constexpr TextPair kForecasts[] = {
    {"Settled fine", "Bestendig mooi weer"},
    {"Fine weather", "Mooi weer"},
    {"Becoming fine", "Wordt mooi"},
    {"Fine, becoming less settled", "Mooi, wordt minder bestendig"},
    {"Fine, possible showers", "Mooi, mogelijk buien"},
    {"Fairly fine, improving", "Redelijk mooi, verbeterend"},
    {"Fairly fine, possible showers early", "Redelijk mooi, eerst mogelijk buien"},
    {"Fairly fine, showery later", "Redelijk mooi, later buien"},
    {"Showery early, improving", "Eerst buien, daarna beter"},
    {"Changeable, mending", "Wisselvallig, verbeterend"},
    {"Fairly fine, showers likely", "Redelijk mooi, waarschijnlijk buien"},
    {"Rather unsettled, clearing later", "Tamelijk onbestendig, later opklarend"},
    {"Unsettled, probably improving", "Onbestendig, waarschijnlijk verbeterend"},
    {"Showery, bright intervals", "Buien met opklaringen"},
    {"Showery, becoming less settled", "Buien, wordt minder bestendig"},
    {"Changeable, some rain", "Wisselvallig, af en toe regen"},
    {"Unsettled, short fine intervals", "Onbestendig, korte mooie perioden"},
    {"Unsettled, rain later", "Onbestendig, later regen"},
    {"Unsettled, some rain", "Onbestendig, af en toe regen"},
    {"Mostly very unsettled", "Overwegend zeer onbestendig"},
    {"Occasional rain, worsening", "Af en toe regen, verslechterend"},
    {"Rain at times, very unsettled", "Soms regen, zeer onbestendig"},
    {"Rain at frequent intervals", "Vaak regen"},
    {"Rain, very unsettled", "Regen, zeer onbestendig"},
    {"Stormy, may improve", "Stormachtig, mogelijk beter"},
    {"Stormy, much rain", "Stormachtig, veel regen"},
};

// Per AlarmKind: raised, cleared.
struct AlarmTexts {
  TextPair raised;
  TextPair cleared;
  TextPair body;  // %1 the value, %2 the threshold, each with its unit
};
constexpr AlarmTexts kAlarms[] = {
    {{"Pressure falling quickly", "Luchtdruk daalt snel"},
     {"Pressure no longer falling quickly", "Luchtdruk daalt niet meer snel"},
     {"%1 in 3 hours (alarm at %2)", "%1 in 3 uur (alarm bij %2)"}},
    {{"Pressure falling very rapidly", "Luchtdruk daalt zeer snel"},
     {"Pressure no longer falling very rapidly", "Luchtdruk daalt niet meer zeer snel"},
     {"%1 in 3 hours (alarm at %2)", "%1 in 3 uur (alarm bij %2)"}},
    {{"Pressure high", "Luchtdruk hoog"},
     {"Pressure back below the high limit", "Luchtdruk weer onder de bovengrens"},
     {"%1 (high limit %2)", "%1 (bovengrens %2)"}},
    {{"Pressure low", "Luchtdruk laag"},
     {"Pressure back above the low limit", "Luchtdruk weer boven de ondergrens"},
     {"%1 (low limit %2)", "%1 (ondergrens %2)"}},
    {{"Measurements stopped", "Metingen gestopt"},
     {"Measurements resumed", "Metingen hervat"},
     {"No measurement for %1 min (alarm after %2 min)", "Geen meting in %1 min (alarm na %2 min)"}},
};
// clang-format on

static_assert(std::size(kPressureUnitNames) == kPressureUnits.size());
static_assert(std::size(kTendencyWords) == static_cast<int>(TendencyWord::FallingVeryRapidly) + 1);
static_assert(std::size(kCharacteristics) == 9);
static_assert(std::size(kForecasts) == 26);
static_assert(std::size(kAlarms) == kAlarmKindCount);

// A change with its sign and unit: "-4.1 hPa", "+0.12 inHg".
QString SignedPressure(double hpa, PressureUnit unit, const QString& decimalPoint) {
  QString text = FormatPressure(hpa, unit, decimalPoint);
  if (!text.startsWith(u'-') && hpa > 0) text.prepend(u'+');
  return text + u' ' + Symbol(unit);
}

bool IsFall(AlarmKind kind) { return kind == AlarmKind::FallingQuickly || kind == AlarmKind::FallingVeryRapidly; }

}  // namespace

QString UnitName(PressureUnit unit, TextLanguage language) {
  return Text(kPressureUnitNames[static_cast<int>(unit)], language);
}

QString UnitName(TemperatureUnit unit, TextLanguage language) {
  return Text(kTemperatureUnitNames[static_cast<int>(unit)], language);
}

QString PressureKindName(PressureKind kind, TextLanguage language) {
  return Text(kPressureKindNames[static_cast<int>(kind)], language);
}

QString TendencyWordText(TendencyWord word, TextLanguage language) {
  return Text(kTendencyWords[static_cast<int>(word)], language);
}

QString CharacteristicText(int characteristic, TextLanguage language) {
  if (characteristic < 0 || characteristic >= static_cast<int>(std::size(kCharacteristics))) return {};
  return Text(kCharacteristics[characteristic], language);
}

QString NotEnoughDataText(TextLanguage language) { return Text(kNotEnoughData, language); }

QString TendencyText(const Tendency& tendency, TextLanguage language) {
  return tendency.known ? TendencyWordText(tendency.word, language) : NotEnoughDataText(language);
}

QString ForecastText(char letter, TextLanguage language) {
  if (letter < 'A' || letter > 'Z') return {};
  return Text(kForecasts[letter - 'A'], language);
}

QString AlarmSummary(const AlarmEvent& event, TextLanguage language) {
  const AlarmTexts& texts = kAlarms[static_cast<int>(event.kind)];
  return Text(event.raised ? texts.raised : texts.cleared, language);
}

QString AlarmBody(const AlarmEvent& event, PressureUnit unit, TextLanguage language, const QString& decimalPoint) {
  const AlarmTexts& texts = kAlarms[static_cast<int>(event.kind)];
  if (event.kind == AlarmKind::DataStopped) {
    return Text(texts.body, language)
        .arg(QString::number(std::floor(event.value)), QString::number(std::floor(event.threshold)));
  }
  const bool fall = IsFall(event.kind);
  auto value = [&](double hpa) {
    return fall ? SignedPressure(hpa, unit, decimalPoint)
                : FormatPressure(hpa, unit, decimalPoint) + u' ' + Symbol(unit);
  };
  return Text(texts.body, language).arg(value(event.value), value(event.threshold));
}

}  // namespace kestrova::barometry
