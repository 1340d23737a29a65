#include "barometry/units.h"

#include "platform/format/number_format.h"

namespace kestrova::barometry {
namespace {

// Enough significant digits that only the decimals round.
constexpr int kSignificant = 15;

struct PressureUnitInfo {
  double hpaPerUnit;
  int decimals;
  const char* symbol;
};

const PressureUnitInfo& Info(PressureUnit unit) {
  static const PressureUnitInfo kInfo[] = {
      {1.0, 1, "hPa"}, {1.0, 1, "mbar"}, {kHpaPerMmHg, 1, "mmHg"}, {kHpaPerInHg, 2, "inHg"}, {10.0, 2, "kPa"},
  };
  return kInfo[static_cast<int>(unit)];
}

}  // namespace

double FromHpa(double hpa, PressureUnit unit) {
  const double factor = Info(unit).hpaPerUnit;
  return factor == 1.0 ? hpa : hpa / factor;
}

double ToHpa(double value, PressureUnit unit) {
  const double factor = Info(unit).hpaPerUnit;
  return factor == 1.0 ? value : value * factor;
}

double FromCelsius(double celsius, TemperatureUnit unit) {
  return unit == TemperatureUnit::Celsius ? celsius : celsius * 9.0 / 5.0 + 32.0;
}

double ToCelsius(double value, TemperatureUnit unit) {
  return unit == TemperatureUnit::Celsius ? value : (value - 32.0) * 5.0 / 9.0;
}

int Decimals(PressureUnit unit) { return Info(unit).decimals; }
int Decimals(TemperatureUnit) { return 1; }

QString Symbol(PressureUnit unit) { return QString::fromLatin1(Info(unit).symbol); }
QString Symbol(TemperatureUnit unit) {
  return unit == TemperatureUnit::Celsius ? QStringLiteral("°C") : QStringLiteral("°F");
}

QString UnitKey(PressureUnit unit) { return Symbol(unit); }
QString UnitKey(TemperatureUnit unit) {
  return unit == TemperatureUnit::Celsius ? QStringLiteral("C") : QStringLiteral("F");
}

std::optional<PressureUnit> PressureUnitFromKey(QStringView key) {
  for (PressureUnit unit : kPressureUnits) {
    if (key == UnitKey(unit)) return unit;
  }
  return std::nullopt;
}

std::optional<TemperatureUnit> TemperatureUnitFromKey(QStringView key) {
  for (TemperatureUnit unit : kTemperatureUnits) {
    if (key == UnitKey(unit)) return unit;
  }
  return std::nullopt;
}

QString FormatPressure(double hpa, PressureUnit unit, const QString& decimalPoint) {
  return platform::FormatFixed(FromHpa(hpa, unit), kSignificant, Decimals(unit), decimalPoint);
}

QString FormatTemperature(double celsius, TemperatureUnit unit, const QString& decimalPoint) {
  return platform::FormatFixed(FromCelsius(celsius, unit), kSignificant, Decimals(unit), decimalPoint);
}

}  // namespace kestrova::barometry
