// The units pressures and temperatures are shown and published in, with the
// number of decimals each is shown with. Inside the station every pressure is
// in hPa and every temperature in °C; these convert at the edge.
#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace kestrova::barometry {

enum class PressureUnit { Hpa, Mbar, MmHg, InHg, Kpa };
enum class TemperatureUnit { Celsius, Fahrenheit };

inline constexpr std::array kPressureUnits{PressureUnit::Hpa, PressureUnit::Mbar, PressureUnit::MmHg,
                                           PressureUnit::InHg, PressureUnit::Kpa};
inline constexpr std::array kTemperatureUnits{TemperatureUnit::Celsius, TemperatureUnit::Fahrenheit};

// Standard mercury columns (0 °C, standard gravity) in hPa.
inline constexpr double kHpaPerInHg = 33.86388640341;
inline constexpr double kHpaPerMmHg = 1.333223874150;

double FromHpa(double hpa, PressureUnit unit);
double ToHpa(double value, PressureUnit unit);
double FromCelsius(double celsius, TemperatureUnit unit);
double ToCelsius(double value, TemperatureUnit unit);

// Decimals a value is shown and published with: hPa, mbar and mmHg 1, inHg
// and kPa 2; °C and °F 1.
int Decimals(PressureUnit unit);
int Decimals(TemperatureUnit unit);

// The symbol shown after a value ("hPa", "inHg", "°C"): the same in both languages.
QString Symbol(PressureUnit unit);
QString Symbol(TemperatureUnit unit);

// The word a setting or a published field uses for a unit: "hPa", "mbar",
// "mmHg", "inHg", "kPa", "C", "F". Reading takes exactly these.
QString UnitKey(PressureUnit unit);
QString UnitKey(TemperatureUnit unit);
std::optional<PressureUnit> PressureUnitFromKey(QStringView key);
std::optional<TemperatureUnit> TemperatureUnitFromKey(QStringView key);

// The value converted and written with the unit's decimals, without the
// symbol: 1013.25 hPa in inHg gives "29.92". `decimalPoint` is the caller's
// (the locale's for the screen, "." for what is published).
QString FormatPressure(double hpa, PressureUnit unit, const QString& decimalPoint = QStringLiteral("."));
QString FormatTemperature(double celsius, TemperatureUnit unit, const QString& decimalPoint = QStringLiteral("."));

}  // namespace kestrova::barometry
