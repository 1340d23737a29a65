#include "barometry/zambretti.h"

#include <algorithm>
#include <cmath>

namespace kestrova::barometry {
namespace {

constexpr double kSteadyBelowHpa = 1.5;
constexpr double kSeasonShiftHpa = 7.0;

struct TrendTable {
  double offset;
  double perHpa;
  int first;  // the range of numbers
  const char* letters;
};

const TrendTable& TableFor(ZambrettiTrend trend) {
  static const TrendTable kTables[] = {
      {127.0, 0.12, 1, "ABDHORUXZ"},
      {144.0, 0.13, 10, "ABEKNPSWXZ"},
      {185.0, 0.16, 20, "ABCFGIJLMQTYZ"},
  };
  return kTables[static_cast<int>(trend)];
}

}  // namespace

QString HemisphereKey(Hemisphere hemisphere) {
  return hemisphere == Hemisphere::Northern ? QStringLiteral("north") : QStringLiteral("south");
}

std::optional<Hemisphere> HemisphereFromKey(QStringView key) {
  for (Hemisphere h : {Hemisphere::Northern, Hemisphere::Southern}) {
    if (key == HemisphereKey(h)) return h;
  }
  return std::nullopt;
}

ZambrettiTrend ZambrettiTrendFor(double changeHpa) {
  if (changeHpa >= kSteadyBelowHpa) return ZambrettiTrend::Rising;
  if (changeHpa <= -kSteadyBelowHpa) return ZambrettiTrend::Falling;
  return ZambrettiTrend::Steady;
}

bool IsSummer(int month, Hemisphere hemisphere) {
  const bool northernSummer = month >= 4 && month <= 9;
  return hemisphere == Hemisphere::Northern ? northernSummer : !northernSummer;
}

Forecast ZambrettiForecast(double seaLevelHpa, ZambrettiTrend trend, int month, Hemisphere hemisphere) {
  double pressure = seaLevelHpa;
  const bool summer = IsSummer(month, hemisphere);
  if (summer && trend == ZambrettiTrend::Rising) pressure += kSeasonShiftHpa;
  if (!summer && trend == ZambrettiTrend::Falling) pressure -= kSeasonShiftHpa;

  const TrendTable& table = TableFor(trend);
  const int count = static_cast<int>(std::char_traits<char>::length(table.letters));
  double z = std::floor(table.offset - table.perHpa * pressure + 0.5);
  if (std::isnan(z)) z = table.first;
  const int number = static_cast<int>(std::clamp(z, double(table.first), double(table.first + count - 1)));
  return {number, table.letters[number - table.first]};
}

std::optional<Forecast> ZambrettiForecast(double seaLevelHpa, const Tendency& tendency, int month,
                                          Hemisphere hemisphere) {
  if (!tendency.known) return std::nullopt;
  return ZambrettiForecast(seaLevelHpa, ZambrettiTrendFor(tendency.changeHpa), month, hemisphere);
}

}  // namespace kestrova::barometry
