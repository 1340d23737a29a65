// The one-byte form of an offset in sixteenths: 0..128 positive, 129..255 negative.
#pragma once

#include <cstdint>

namespace kestrova::sensor {

double DecodeOffset(std::uint8_t code);

// For a value that passed OffsetInRange: round(v * 16), ties to even, as a
// byte (negative values as 256 - round(|v| * 16), or 0 when that rounds to 0).
std::uint8_t EncodeOffset(long double value);

// -7.9 <= value <= 8, compared in extended precision with the bound -7.9
// rounded to extended precision. A double -7.9 lies below it and is refused;
// a value parsed from the text "-7.9" as long double is accepted.
bool OffsetInRange(long double value);

}  // namespace kestrova::sensor
