#include "language/language.h"

#include <array>
#include <iterator>

namespace kestrova::language {
namespace {

struct Row {
  const char* key;
  const char* window;
  const char* component;
  TextKind kind;
  int index;
  const char* english;
  const char* dutch;
  const char* builtIn;  // nullptr: the English text
};

constexpr Row kRows[] = {
#define KESTROVA_TEXT(id, window, component, kind, index, english, dutch) \
  {#id, window, component, TextKind::kind, index, english, dutch, nullptr},
#define KESTROVA_TEXT_BUILT_IN(id, window, component, kind, index, english, dutch, builtIn) \
  {#id, window, component, TextKind::kind, index, english, dutch, builtIn},
#include "language/texts.inc"
#undef KESTROVA_TEXT_BUILT_IN
#undef KESTROVA_TEXT
};

static_assert(std::size(kRows) == kTextCount);

const Row& RowOf(TextId id) {
  const auto i = static_cast<std::size_t>(id);
  Q_ASSERT(i < kTextCount);
  return kRows[i];
}

QString Utf8(const char* text) { return QString::fromUtf8(text); }

QString LanguageText(const Row& row, Language language) {
  return Utf8(language == Language::Dutch ? row.dutch : row.english);
}

QString BuiltIn(const Row& row) { return Utf8(row.builtIn ? row.builtIn : row.english); }

TextId IdOf(const Row& row) { return static_cast<TextId>(&row - kRows); }

bool InWindow(const Row& row, QStringView window) {
  return IsControlText(row.kind) && QLatin1StringView(row.window) == window;
}

QString& CurrentLanguageValue() {
  static QString value = kEnglishName.toString();
  return value;
}

}  // namespace

Language LanguageOf(QStringView name) { return name == kDutchName ? Language::Dutch : Language::English; }

std::optional<Language> KnownLanguage(QStringView name) {
  if (name == kDutchName) return Language::Dutch;
  if (name == kEnglishName) return Language::English;
  return std::nullopt;
}

QString CurrentLanguage() { return CurrentLanguageValue(); }

void SetCurrentLanguage(const QString& name) { CurrentLanguageValue() = name; }

QLocale LanguageLocale() {
  const QLocale system = QLocale::system();
  const QLocale::Language wanted = LanguageOf(CurrentLanguage()) == Language::Dutch ? QLocale::Dutch : QLocale::English;
  if (system.language() == wanted) return system;
  return QLocale(wanted, system.territory());
}

bool IsControlText(TextKind kind) {
  switch (kind) {
    case TextKind::WindowCaption:
    case TextKind::Caption:
    case TextKind::FieldText:
    case TextKind::DefaultFieldText:
    case TextKind::Item:
    case TextKind::ColumnHeader:
    case TextKind::OtherColorsButton: return true;
    case TextKind::Message:
    case TextKind::MessageCaption:
    case TextKind::Status:
    case TextKind::DialogTitle:
    case TextKind::DialogFilter: return false;
  }
  return false;
}

TextInfo Describe(TextId id) {
  const Row& row = RowOf(id);
  return {id, Utf8(row.key), Utf8(row.window), Utf8(row.component), row.kind, row.index};
}

std::optional<TextId> FindText(QStringView key) {
  for (const Row& row : kRows) {
    if (QLatin1StringView(row.key) == key) return IdOf(row);
  }
  return std::nullopt;
}

QString Text(TextId id, Language language) { return LanguageText(RowOf(id), language); }

QString Text(TextId id, QStringView languageName) { return Text(id, LanguageOf(languageName)); }

QString Tr(TextId id) { return Text(id, CurrentLanguage()); }

QString BuiltInText(TextId id) { return BuiltIn(RowOf(id)); }

QString TextUse::NewText(const QString& current) const {
  if (onlyReplacing && current != *onlyReplacing) return current;
  return text;
}

const QStringList& WindowNames() {
  static const QStringList names{
      QStringLiteral("TForm1"),        QStringLiteral("TForm2"),          QStringLiteral("TForm3"),
      QStringLiteral("TForm4"),        QStringLiteral("TfWunder"),        QStringLiteral("MqttWindow"),
      QStringLiteral("WebWindow"),     QStringLiteral("BarometerWindow"), QStringLiteral("ArchiveWindow"),
      QStringLiteral("HistoryWindow"), QStringLiteral("ImportWindow"),    QStringLiteral("ExportWindow"),
      QStringLiteral("NetworksWindow")};
  return names;
}

void ForEachText(QStringView window, Language language, const TextUseFunction& use) {
  const Language other = language == Language::Dutch ? Language::English : Language::Dutch;
  for (const Row& row : kRows) {
    if (!InWindow(row, window)) continue;
    TextUse text{IdOf(row), Utf8(row.component), row.kind, row.index, LanguageText(row, language), std::nullopt};
    if (row.kind == TextKind::DefaultFieldText) text.onlyReplacing = LanguageText(row, other);
    use(text);
  }
}

void ForEachBuiltInText(QStringView window, const TextUseFunction& use) {
  for (const Row& row : kRows) {
    if (!InWindow(row, window)) continue;
    use(TextUse{IdOf(row), Utf8(row.component), row.kind, row.index, BuiltIn(row), std::nullopt});
  }
}

namespace {

template <typename TextOf>
QStringList Items(QStringView window, QStringView component, TextOf textOf) {
  QStringList items;
  for (const Row& row : kRows) {
    if (row.kind != TextKind::Item || QLatin1StringView(row.window) != window ||
        QLatin1StringView(row.component) != component)
      continue;
    if (items.size() <= row.index) items.resize(row.index + 1);
    items[row.index] = textOf(row);
  }
  return items;
}

}  // namespace

QStringList ItemTexts(QStringView window, QStringView component, Language language) {
  return Items(window, component, [language](const Row& row) { return LanguageText(row, language); });
}

QStringList BuiltInItemTexts(QStringView window, QStringView component) {
  return Items(window, component, [](const Row& row) { return BuiltIn(row); });
}

bool ApplyLanguage(QStringView name, const std::function<void(const QString& window, Language language)>& applyWindow) {
  const std::optional<Language> language = KnownLanguage(name);
  if (!language) return false;
  for (const QString& window : WindowNames()) applyWindow(window, *language);
  return true;
}

}  // namespace kestrova::language
