// The barometer's settings: section "Barometer" of Kestrova.ini, written
// only once the user has set something in it (the model's rule for every
// section of ours). The defaults keep the station exactly as it was without
// them: altitude 0, so every pressure is the station pressure, in hPa and °C.
//
// Numbers with decimals are written with a point ("304.8"); a missing key, or
// a value that is not a number, out of range or not one of the words below,
// gives the default, so a hand-edited file cannot make the station compute
// with a value the window would refuse.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "barometry/barometer.h"
#include "barometry/units.h"
#include "settings/ini_file.h"
#include "settings/settings_section.h"

namespace kestrova::station {

inline constexpr char16_t kSectionBarometer[] = u"Barometer";

// The range the altitude is taken in, metres: the Dead Sea shore to well
// above any inhabited place.
inline constexpr double kMinAltitudeM = -500;
inline constexpr double kMaxAltitudeM = 9000;
// The silence a "data stopped" alarm may wait for, minutes.
inline constexpr int kMinDataStoppedMinutes = 1;
inline constexpr int kMaxDataStoppedMinutes = 10080;  // a week

struct BarometerSection {
  double altitudeM = 0;                                             // "Altitude", metres
  barometry::PressureKind show = barometry::PressureKind::Station;  // "Show": station, altimeter, sealevel
  // "TemperatureSource": standard, fixed, mqtt, sensor; "FixedTemperature" (°C).
  barometry::OutsideTemperatureSettings outside;
  QString outdoorTopic;  // "OutdoorTopic": the MQTT topic of an outdoor temperature
  barometry::Hemisphere hemisphere = barometry::Hemisphere::Northern;  // "Hemisphere": north, south
  // "FallAlarm" (1/0), "FallQuickly" and "FallVeryRapidly" (hPa in 3 hours),
  // "HighLimit" and "LowLimit" (hPa, empty for none).
  barometry::AlarmSettings alarms;
  // "DataStoppedAlarm": an alarm once no measurement came for this many
  // minutes; 0 (the default) for none. Written only once the user set it.
  int dataStoppedMinutes = 0;
  QString alarmCommand;  // "AlarmCommand": a program and its words, run without a shell
  barometry::PressureUnit pressureUnit = barometry::PressureUnit::Hpa;               // "PressureUnit"
  barometry::TemperatureUnit temperatureUnit = barometry::TemperatureUnit::Celsius;  // "TemperatureUnit"

  friend bool operator==(const BarometerSection&, const BarometerSection&);
};

// The keys in the order they are written.
const QStringList& BarometerKeys();

// What the computation takes from the section.
barometry::BarometerSettings ToBarometerSettings(const BarometerSection& section);

// What is wrong with a value, for the window to show.
enum class BarometerProblem {
  None,
  AltitudeOutOfRange,   // outside kMinAltitudeM..kMaxAltitudeM
  TemperatureInvalid,   // the fixed temperature outside -90..60 °C
  TopicInvalid,         // the outdoor topic empty while chosen, with "+" or "#", or control characters
  FallThresholdsWrong,  // not 0 < quickly < very rapidly <= 50 hPa
  LimitsWrong,          // a limit outside 800..1100 hPa, or the low one not below the high one
  SilenceWrong,         // the data-stopped alarm's minutes outside 1..10080 (0 is off)
};
BarometerProblem ValidateBarometerSection(const BarometerSection& section);

BarometerSection ReadBarometerSection(const settings::IniFile& ini);
// Writes every key of section "Barometer" into `ini` (in memory).
bool WriteBarometerSection(settings::IniFile& ini, const BarometerSection& section);

// Section [Barometer] in the settings model.
inline const settings::SectionType<BarometerSection> kBarometerSectionType{
    settings::SettingKey::BarometerSection, kSectionBarometer, [] { return BarometerSection{}; }, ReadBarometerSection,
    WriteBarometerSection};

}  // namespace kestrova::station
