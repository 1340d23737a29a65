#include "barometry/reduction.h"

#include <cmath>

namespace kestrova::barometry {
namespace {

// The standard atmosphere at sea level and below the tropopause.
constexpr double kStandardPressureHpa = 1013.25;
constexpr double kStandardTemperatureK = 288.15;
constexpr double kLapseRateKPerM = 0.0065;
constexpr double kGravity = 9.80665;           // m/s²
constexpr double kDryAirGasConstant = 287.05;  // J/(kg K)
constexpr double kKelvinAtZeroCelsius = 273.15;
// The altimeter setting's own constants: R a / g, the exponent of the
// standard atmosphere's pressure law, and its sea-level temperature rounded
// to 288 K as the setting is defined with.
constexpr double kAltimeterExponent = 0.190284;
constexpr double kAltimeterTemperatureK = 288.0;

struct KindInfo {
  const char* key;
  const char* shortName;
};

const KindInfo& Info(PressureKind kind) {
  static const KindInfo kInfo[] = {{"station", "QFE"}, {"altimeter", "QNH"}, {"sealevel", "QFF"}};
  return kInfo[static_cast<int>(kind)];
}

}  // namespace

QString PressureKindKey(PressureKind kind) { return QString::fromLatin1(Info(kind).key); }

std::optional<PressureKind> PressureKindFromKey(QStringView key) {
  for (PressureKind kind : {PressureKind::Station, PressureKind::Altimeter, PressureKind::SeaLevel}) {
    if (key == PressureKindKey(kind)) return kind;
  }
  return std::nullopt;
}

QString PressureKindShortName(PressureKind kind) { return QString::fromLatin1(Info(kind).shortName); }

double AltimeterSetting(double stationHpa, double altitudeM) {
  if (altitudeM == 0) return stationHpa;
  const double n = kAltimeterExponent;
  const double k = std::pow(kStandardPressureHpa, n) * kLapseRateKPerM / kAltimeterTemperatureK;
  return std::pow(std::pow(stationHpa, n) + k * altitudeM, 1.0 / n);
}

double SeaLevelPressure(double stationHpa, double altitudeM, double meanTemperatureC) {
  if (altitudeM == 0) return stationHpa;
  const double columnK = meanTemperatureC + kKelvinAtZeroCelsius + kLapseRateKPerM * altitudeM / 2;
  return stationHpa * std::exp(kGravity * altitudeM / (kDryAirGasConstant * columnK));
}

double StandardTemperatureC(double altitudeM) {
  return kStandardTemperatureK - kKelvinAtZeroCelsius - kLapseRateKPerM * altitudeM;
}

ReducedPressure Reduce(double stationHpa, double altitudeM, PressureKind wanted,
                       std::optional<double> meanTemperatureC) {
  switch (wanted) {
    case PressureKind::Station: return {stationHpa, PressureKind::Station};
    case PressureKind::SeaLevel:
      if (meanTemperatureC) {
        return {SeaLevelPressure(stationHpa, altitudeM, *meanTemperatureC), PressureKind::SeaLevel};
      }
      [[fallthrough]];
    case PressureKind::Altimeter: break;
  }
  return {AltimeterSetting(stationHpa, altitudeM), PressureKind::Altimeter};
}

}  // namespace kestrova::barometry
