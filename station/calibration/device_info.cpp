#include "station/calibration/device_info.h"

namespace kestrova::station {

using language::Text;
using language::TextId;

QString VersionText(std::uint16_t version) {
  return QStringLiteral("%1.%2").arg(version >> 8).arg(version & 0xFF, 2, 10, QLatin1Char('0'));
}

QString DeviceInfoText(const QString& product, std::uint16_t version, const QString& manufacturer,
                       const QString& serial, language::Language lang) {
  const QString breaks = QStringLiteral("\r\r");
  return Text(TextId::TForm1_DeviceLabel, lang) + product + QLatin1Char(' ') + VersionText(version) + breaks +
         Text(TextId::TForm1_ManufacturerLabel, lang) + manufacturer + breaks +
         Text(TextId::TForm1_SerialNumberLabel, lang) + serial;
}

}  // namespace kestrova::station
