// A forecast from the pressure alone, after the Zambretti forecaster: the
// sea-level pressure, whether it rises, falls or holds, and the season give
// one of 26 forecasts, lettered A (settled fine) to Z (stormy, much rain).
//
// The forecast number Z comes from the sea-level pressure P (hPa), with a
// formula for each trend and its own range of numbers:
//
//   falling  Z = 127 - 0.12 P   (1 to 9)
//   steady   Z = 144 - 0.13 P   (10 to 19)
//   rising   Z = 185 - 0.16 P   (20 to 32)
//
// rounded to the nearest whole number and held within the trend's range, and
// looked up in the forecaster's table:
//
//   falling   1..9:  A B D H O R U X Z
//   steady   10..19: A B E K N P S W X Z
//   rising   20..32: A B C F G I J L M Q T Y Z
//
// The season: in summer a rising pressure reads 7 hPa higher (7 % of the
// 950 to 1050 hPa scale), and in winter a falling one 7 hPa lower. Summer is
// April to September in the northern hemisphere and October to March in the
// southern one. The forecaster's wind adjustment is left out: the station
// has no wind.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "barometry/tendency.h"

namespace kestrova::barometry {

enum class Hemisphere { Northern, Southern };
enum class ZambrettiTrend { Falling, Steady, Rising };

// The word a setting uses: "north", "south".
QString HemisphereKey(Hemisphere hemisphere);
std::optional<Hemisphere> HemisphereFromKey(QStringView key);

// The trend the forecast reads from a change over 3 hours: a change under
// 1.5 hPa (steady or slowly, in the forecaster's words) holds.
ZambrettiTrend ZambrettiTrendFor(double changeHpa);

// `month` 1..12.
bool IsSummer(int month, Hemisphere hemisphere);

struct Forecast {
  int number = 0;     // Z, 1..32
  char letter = 'A';  // 'A'..'Z'

  friend bool operator==(const Forecast&, const Forecast&) = default;
};

Forecast ZambrettiForecast(double seaLevelHpa, ZambrettiTrend trend, int month, Hemisphere hemisphere);

// The forecast for a tendency; nullopt until the tendency is known.
std::optional<Forecast> ZambrettiForecast(double seaLevelHpa, const Tendency& tendency, int month,
                                          Hemisphere hemisphere);

}  // namespace kestrova::barometry
