// The two languages of the barometer's words (texts.h has the words). A
// caller turns the interface language into a TextLanguage once: Dutch
// exactly when the language layer says Dutch.
#pragma once

#include <QString>

namespace kestrova::barometry {

enum class TextLanguage { English, Dutch };

// One text in both languages (UTF-8).
struct TextPair {
  const char* english;
  const char* dutch;
};

QString Text(const TextPair& text, TextLanguage language);

}  // namespace kestrova::barometry
