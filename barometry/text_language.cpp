#include "barometry/text_language.h"

namespace kestrova::barometry {

QString Text(const TextPair& text, TextLanguage language) {
  return QString::fromUtf8(language == TextLanguage::Dutch ? text.dutch : text.english);
}

}  // namespace kestrova::barometry
