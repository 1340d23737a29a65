// The text of the "Device info" box: product and version, manufacturer,
// serial number, lines separated by two carriage returns.
#pragma once

#include <QString>
#include <cstdint>

#include "language/language.h"

namespace kestrova::station {

// High byte, ".", low byte with two digits: 0x0105 -> "1.05", 0x0110 -> "1.16".
QString VersionText(std::uint16_t version);

QString DeviceInfoText(const QString& product, std::uint16_t version, const QString& manufacturer,
                       const QString& serial, language::Language language);

}  // namespace kestrova::station
