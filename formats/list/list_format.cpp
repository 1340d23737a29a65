#include "formats/list/list_format.h"

namespace kestrova::formats {

QString ListExtension(int saveFormat) {
  switch (saveFormat) {
    case kListFormatText: return QStringLiteral(".txt");
    case kListFormatCsv: return QStringLiteral(".csv");
    case kListFormatXls: return QStringLiteral(".xls");
    default: return {};
  }
}

}  // namespace kestrova::formats
