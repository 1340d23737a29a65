// Which pressure a value is, and the reductions from the pressure at the
// sensor (the station pressure) to sea level.
//
// The altimeter setting (QNH) assumes the standard atmosphere below the
// station and needs no temperature. The sea-level pressure (QFF) assumes a
// column of air below the station as warm as the air outside: it needs the
// outside temperature, taken as the mean of now and 12 hours ago so that the
// day's swing does not show up in the pressure.
//
// Altitude 0 gives the station pressure back unchanged, bit for bit, for
// every kind: a station without an altitude shows exactly what it always did.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace kestrova::barometry {

enum class PressureKind { Station, Altimeter, SeaLevel };

// The word a setting or a published field uses: "station", "altimeter", "sealevel".
QString PressureKindKey(PressureKind kind);
std::optional<PressureKind> PressureKindFromKey(QStringView key);

// The short name for narrow places and published fields: "QFE", "QNH", "QFF".
QString PressureKindShortName(PressureKind kind);

// The altimeter setting for a station pressure (hPa) at `altitudeM` metres:
//
//   QNH = (P^n + (p0^n * a / T0) * H)^(1/n),  n = R a / g = 0.190284
//
// with p0 = 1013.25 hPa, T0 = 288 K and a = 0.0065 K/m of the standard
// atmosphere and H the altitude in metres.
double AltimeterSetting(double stationHpa, double altitudeM);

// The sea-level pressure for a station pressure (hPa) at `altitudeM` metres
// and the outside temperature `meanTemperatureC` (°C, the mean of now and 12
// hours ago), from the hypsometric equation for a column whose mean
// temperature is the outside temperature plus half the standard lapse over
// the altitude:
//
//   QFF = P * exp(g H / (R (T + a H / 2)))
//
// with g = 9.80665 m/s², R = 287.05 J/(kg K), a = 0.0065 K/m, T in kelvin.
double SeaLevelPressure(double stationHpa, double altitudeM, double meanTemperatureC);

// The temperature of the standard atmosphere at an altitude (°C).
double StandardTemperatureC(double altitudeM);

// A pressure and what it is.
struct ReducedPressure {
  double hpa = 0;
  PressureKind kind = PressureKind::Station;

  friend bool operator==(const ReducedPressure&, const ReducedPressure&) = default;
};

// The pressure to show or publish as `wanted`. The sea-level pressure needs
// an outside temperature; without one (nullopt) the altimeter setting is
// given instead, and `kind` says so.
ReducedPressure Reduce(double stationHpa, double altitudeM, PressureKind wanted,
                       std::optional<double> meanTemperatureC);

}  // namespace kestrova::barometry
