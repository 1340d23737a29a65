// The barometer's words in English and Dutch: units, which pressure a value
// is, the tendency words, the WMO pressure tendency characteristic, the
// forecasts and the alarm messages.
//
// They live here, in one two-language table, rather than in the station's
// window text table: none of them belongs to a window or a control (the main
// window, the tray, the notifications and the web page all show them), and
// this layer sits below the language layer.
#pragma once

#include <QString>

#include "barometry/alarm.h"
#include "barometry/reduction.h"
#include "barometry/tendency.h"
#include "barometry/text_language.h"
#include "barometry/units.h"
#include "barometry/zambretti.h"

namespace kestrova::barometry {

// A unit's name written out, for a choice list ("inches of mercury", "inch kwik").
QString UnitName(PressureUnit unit, TextLanguage language);
QString UnitName(TemperatureUnit unit, TextLanguage language);

// What a label says a value is: "Sea-level pressure (QFF)", "Luchtdruk op zeeniveau (QFF)".
QString PressureKindName(PressureKind kind, TextLanguage language);

// "Falling quickly", "Snel dalend".
QString TendencyWordText(TendencyWord word, TextLanguage language);
// The description of a WMO characteristic 0..8 (code table 0200); empty outside.
QString CharacteristicText(int characteristic, TextLanguage language);
// What is shown instead of a tendency before 3 hours have been measured.
QString NotEnoughDataText(TextLanguage language);
// The word or "not enough data" text for a tendency.
QString TendencyText(const Tendency& tendency, TextLanguage language);

// The forecast of a letter 'A'..'Z': "Settled fine", "Bestendig mooi weer"; empty outside.
QString ForecastText(char letter, TextLanguage language);

// A notification's summary ("Pressure falling quickly") and body ("-4.1 hPa
// in 3 hours (alarm at -3.6 hPa)"), with the values in `unit` (a
// DataStopped alarm's in whole minutes).
QString AlarmSummary(const AlarmEvent& event, TextLanguage language);
QString AlarmBody(const AlarmEvent& event, PressureUnit unit, TextLanguage language,
                  const QString& decimalPoint = QStringLiteral("."));

}  // namespace kestrova::barometry
