#include "station/core/barometer_settings.h"

#include <QLocale>
#include <cmath>

namespace kestrova::station {
namespace {

using namespace barometry;

constexpr double kMinFixedC = -90;
constexpr double kMaxFixedC = 60;
constexpr double kMaxFallHpa = 50;
constexpr double kMinLimitHpa = 800;
constexpr double kMaxLimitHpa = 1100;

std::optional<double> ParseNumber(const QString& text) {
  bool ok = false;
  const double value = QLocale::c().toDouble(text.trimmed(), &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

QString NumberText(double value) { return QLocale::c().toString(value, 'g', 10); }

double ReadNumber(const settings::IniFile& ini, QStringView key, double fallback, double min, double max) {
  const auto text = ini.Value(kSectionBarometer, key);
  if (!text) return fallback;
  const auto value = ParseNumber(*text);
  return value && *value >= min && *value <= max ? *value : fallback;
}

std::optional<double> ReadLimit(const settings::IniFile& ini, QStringView key) {
  const auto text = ini.Value(kSectionBarometer, key);
  if (!text) return std::nullopt;
  const auto value = ParseNumber(*text);
  if (!value || *value < kMinLimitHpa || *value > kMaxLimitHpa) return std::nullopt;
  return value;
}

bool TopicUsable(const QString& topic) {
  if (topic.isEmpty() || topic.size() > 256) return false;
  for (QChar c : topic)
    if (c == '+' || c == '#' || c.category() == QChar::Other_Control) return false;
  return true;
}

}  // namespace

bool operator==(const BarometerSection& a, const BarometerSection& b) {
  const AlarmSettings& x = a.alarms;
  const AlarmSettings& y = b.alarms;
  return a.altitudeM == b.altitudeM && a.show == b.show && a.outside.source == b.outside.source &&
         a.outside.fixedC == b.outside.fixedC && a.outdoorTopic == b.outdoorTopic && a.hemisphere == b.hemisphere &&
         x.fallEnabled == y.fallEnabled && x.fallQuicklyHpa == y.fallQuicklyHpa &&
         x.fallVeryRapidlyHpa == y.fallVeryRapidlyHpa && x.fallHysteresisHpa == y.fallHysteresisHpa &&
         x.highLimitHpa == y.highLimitHpa && x.lowLimitHpa == y.lowLimitHpa &&
         x.limitHysteresisHpa == y.limitHysteresisHpa && a.dataStoppedMinutes == b.dataStoppedMinutes &&
         a.alarmCommand == b.alarmCommand && a.pressureUnit == b.pressureUnit && a.temperatureUnit == b.temperatureUnit;
}

const QStringList& BarometerKeys() {
  static const QStringList keys{
      "Altitude",   "Show",         "TemperatureSource", "FixedTemperature", "OutdoorTopic",
      "Hemisphere", "FallAlarm",    "FallQuickly",       "FallVeryRapidly",  "HighLimit",
      "LowLimit",   "AlarmCommand", "PressureUnit",      "TemperatureUnit",  "DataStoppedAlarm"};
  return keys;
}

BarometerSettings ToBarometerSettings(const BarometerSection& section) {
  BarometerSettings s;
  s.altitudeM = section.altitudeM;
  s.show = section.show;
  s.outside = section.outside;
  s.hemisphere = section.hemisphere;
  s.alarms = section.alarms;
  return s;
}

BarometerProblem ValidateBarometerSection(const BarometerSection& s) {
  if (!(s.altitudeM >= kMinAltitudeM && s.altitudeM <= kMaxAltitudeM)) return BarometerProblem::AltitudeOutOfRange;
  if (s.outside.source == TemperatureSource::Fixed &&
      !(s.outside.fixedC >= kMinFixedC && s.outside.fixedC <= kMaxFixedC))
    return BarometerProblem::TemperatureInvalid;
  if ((s.outside.source == TemperatureSource::Outdoor || !s.outdoorTopic.isEmpty()) && !TopicUsable(s.outdoorTopic))
    return BarometerProblem::TopicInvalid;
  const AlarmSettings& a = s.alarms;
  if (!(a.fallQuicklyHpa > 0 && a.fallQuicklyHpa < a.fallVeryRapidlyHpa && a.fallVeryRapidlyHpa <= kMaxFallHpa))
    return BarometerProblem::FallThresholdsWrong;
  for (const auto& limit : {a.highLimitHpa, a.lowLimitHpa})
    if (limit && !(*limit >= kMinLimitHpa && *limit <= kMaxLimitHpa)) return BarometerProblem::LimitsWrong;
  if (a.highLimitHpa && a.lowLimitHpa && !(*a.lowLimitHpa < *a.highLimitHpa)) return BarometerProblem::LimitsWrong;
  if (s.dataStoppedMinutes != 0 &&
      !(s.dataStoppedMinutes >= kMinDataStoppedMinutes && s.dataStoppedMinutes <= kMaxDataStoppedMinutes))
    return BarometerProblem::SilenceWrong;
  return BarometerProblem::None;
}

BarometerSection ReadBarometerSection(const settings::IniFile& ini) {
  const BarometerSection d;
  BarometerSection s;
  const auto word = [&](QStringView key) { return ini.ReadString(kSectionBarometer, key, QString()).trimmed(); };
  s.altitudeM = ReadNumber(ini, u"Altitude", d.altitudeM, kMinAltitudeM, kMaxAltitudeM);
  s.show = PressureKindFromKey(word(u"Show")).value_or(d.show);
  s.outside.source = TemperatureSourceFromKey(word(u"TemperatureSource")).value_or(d.outside.source);
  s.outside.fixedC = ReadNumber(ini, u"FixedTemperature", d.outside.fixedC, kMinFixedC, kMaxFixedC);
  s.outdoorTopic = ini.ReadString(kSectionBarometer, u"OutdoorTopic", QString());
  if (!s.outdoorTopic.isEmpty() && !TopicUsable(s.outdoorTopic)) s.outdoorTopic.clear();
  // A topic chosen but unusable: the standard atmosphere, as by default.
  if (s.outside.source == TemperatureSource::Outdoor && s.outdoorTopic.isEmpty()) s.outside.source = d.outside.source;
  s.hemisphere = HemisphereFromKey(word(u"Hemisphere")).value_or(d.hemisphere);
  s.alarms.fallEnabled = ini.ReadBool(kSectionBarometer, u"FallAlarm", d.alarms.fallEnabled);
  s.alarms.fallQuicklyHpa = ReadNumber(ini, u"FallQuickly", d.alarms.fallQuicklyHpa, 0, kMaxFallHpa);
  s.alarms.fallVeryRapidlyHpa = ReadNumber(ini, u"FallVeryRapidly", d.alarms.fallVeryRapidlyHpa, 0, kMaxFallHpa);
  if (!(s.alarms.fallQuicklyHpa > 0 && s.alarms.fallQuicklyHpa < s.alarms.fallVeryRapidlyHpa)) {
    s.alarms.fallQuicklyHpa = d.alarms.fallQuicklyHpa;
    s.alarms.fallVeryRapidlyHpa = d.alarms.fallVeryRapidlyHpa;
  }
  s.alarms.highLimitHpa = ReadLimit(ini, u"HighLimit");
  s.alarms.lowLimitHpa = ReadLimit(ini, u"LowLimit");
  if (s.alarms.highLimitHpa && s.alarms.lowLimitHpa && !(*s.alarms.lowLimitHpa < *s.alarms.highLimitHpa)) {
    s.alarms.highLimitHpa.reset();
    s.alarms.lowLimitHpa.reset();
  }
  s.dataStoppedMinutes =
      static_cast<int>(ReadNumber(ini, u"DataStoppedAlarm", d.dataStoppedMinutes, 0, kMaxDataStoppedMinutes));
  s.alarmCommand = ini.ReadString(kSectionBarometer, u"AlarmCommand", QString());
  s.pressureUnit = PressureUnitFromKey(word(u"PressureUnit")).value_or(d.pressureUnit);
  s.temperatureUnit = TemperatureUnitFromKey(word(u"TemperatureUnit")).value_or(d.temperatureUnit);
  return s;
}

bool WriteBarometerSection(settings::IniFile& ini, const BarometerSection& s) {
  const auto limit = [](const std::optional<double>& v) { return v ? NumberText(*v) : QString(); };
  const char16_t* k = kSectionBarometer;
  const bool written = ini.WriteString(k, u"Altitude", NumberText(s.altitudeM)) &&
                       ini.WriteString(k, u"Show", PressureKindKey(s.show)) &&
                       ini.WriteString(k, u"TemperatureSource", TemperatureSourceKey(s.outside.source)) &&
                       ini.WriteString(k, u"FixedTemperature", NumberText(s.outside.fixedC)) &&
                       ini.WriteString(k, u"OutdoorTopic", s.outdoorTopic) &&
                       ini.WriteString(k, u"Hemisphere", HemisphereKey(s.hemisphere)) &&
                       ini.WriteBool(k, u"FallAlarm", s.alarms.fallEnabled) &&
                       ini.WriteString(k, u"FallQuickly", NumberText(s.alarms.fallQuicklyHpa)) &&
                       ini.WriteString(k, u"FallVeryRapidly", NumberText(s.alarms.fallVeryRapidlyHpa)) &&
                       ini.WriteString(k, u"HighLimit", limit(s.alarms.highLimitHpa)) &&
                       ini.WriteString(k, u"LowLimit", limit(s.alarms.lowLimitHpa)) &&
                       ini.WriteString(k, u"AlarmCommand", s.alarmCommand) &&
                       ini.WriteString(k, u"PressureUnit", UnitKey(s.pressureUnit)) &&
                       ini.WriteString(k, u"TemperatureUnit", UnitKey(s.temperatureUnit));
  // Written once the user turned it on (and from then on, also when off again).
  if (!written || (s.dataStoppedMinutes == 0 && !ini.Value(k, u"DataStoppedAlarm"))) return written;
  return ini.WriteString(k, u"DataStoppedAlarm", QString::number(s.dataStoppedMinutes));
}

}  // namespace kestrova::station
