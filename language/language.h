// The interface language and every text that depends on it.
//
// Two kinds of text live in one table (texts.inc):
//  - control texts: captions, menu texts, list items, grid headers, default
//    field texts and two label positions that a window writes into its
//    controls when a language is applied (ForEachText, ApplyLanguage);
//  - texts picked at the moment they are shown: message boxes and their
//    captions, status texts, save-dialog titles and filters (Tr, Text).
//
// Each text has a TextId; its string key is the enumerator's name
// ("TForm1_Pauze1", "TForm2_RadioGroup1_Item3", "TForm2_UploadingFileStatus").
//
// Placeholders are %1, %2 in QString::arg style. Fill user-typed values in a
// single call (Tr(id).arg(a, b)) so that a "%2" inside the first value is not
// replaced by the second.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace kestrova::language {

// The two values the language setting knows, exactly as written (case counts).
inline constexpr QStringView kEnglishName = u"English";
inline constexpr QStringView kDutchName = u"Nederlands";

enum class Language : std::uint8_t { English, Dutch };

// The rule for every text picked when it is shown: Dutch exactly when the
// name equals "Nederlands", English for anything else ("nederlands", "",
// "Dutch", ...).
Language LanguageOf(QStringView name);

// The rule for applying a language to the windows: only the two known names
// count; anything else applies nothing.
std::optional<Language> KnownLanguage(QStringView name);

// The program-wide interface language. "English" until it is set; set from
// the settings file at start-up and by the two language menu items. Kept
// exactly as given, also when it is not one of the two known names.
QString CurrentLanguage();
void SetCurrentLanguage(const QString& name);

// A locale that speaks the current language: the system's when it does
// (its country's conventions kept), else the language in the system's
// country. Month and day names follow the station's language with it.
QLocale LanguageLocale();

enum class TextId : std::uint16_t {
#define KESTROVA_TEXT(id, window, component, kind, index, english, dutch) id,
#define KESTROVA_TEXT_BUILT_IN(id, window, component, kind, index, english, dutch, builtIn) id,
#include "language/texts.inc"
#undef KESTROVA_TEXT_BUILT_IN
#undef KESTROVA_TEXT
};

inline constexpr std::size_t kTextCount = 0
#define KESTROVA_TEXT(id, window, component, kind, index, english, dutch) +1
#define KESTROVA_TEXT_BUILT_IN(id, window, component, kind, index, english, dutch, builtIn) +1
#include "language/texts.inc"
#undef KESTROVA_TEXT_BUILT_IN
#undef KESTROVA_TEXT
    ;

// Where a text goes.
enum class TextKind : std::uint8_t {
  // Control texts, written when a language is applied:
  WindowCaption,      // the window's own title (component is empty)
  Caption,            // caption of a menu item, page, label, check box, group, panel
  FieldText,          // an edit field's text, always replaced
  DefaultFieldText,   // an edit field's text, replaced only while it holds
                      // the other language's default (see TextUse::NewText)
  Item,               // item `index` of a radio group or combo box
  ColumnHeader,       // header cell (row 0) of grid column `index`
  OtherColorsButton,  // a colour picker's button that opens the full colour dialog
  // Texts picked when shown:
  Message,         // message-box text, or a piece of one
  MessageCaption,  // message-box caption
  Status,          // status field or panel text set while running
  DialogTitle,     // save-dialog title
  DialogFilter,    // save-dialog filter: description "|" pattern
};

bool IsControlText(TextKind kind);

// What the table says about one text.
struct TextInfo {
  TextId id;
  QString key;        // the enumerator's name
  QString window;     // "TForm1" ... "WebWindow", "ArchiveWindow" ... "ExportWindow" (WindowNames())
  QString component;  // object name of the control; empty for the window
                      // itself and for texts picked when shown
  TextKind kind;
  int index;  // item or column; -1 when none
};

TextInfo Describe(TextId id);
std::optional<TextId> FindText(QStringView key);
inline constexpr TextId TextIdAt(std::size_t i) { return static_cast<TextId>(i); }

// The text in a language.
QString Text(TextId id, Language language);
// The text by the show-time rule: Dutch exactly for "Nederlands".
QString Text(TextId id, QStringView languageName);
// The text in CurrentLanguage(), by the show-time rule.
QString Tr(TextId id);
// The text a window is built with, before any language is applied.
QString BuiltInText(TextId id);

// One control text handed to a window.
struct TextUse {
  TextId id;
  QString component;  // find the control by this object name; empty: the window
  TextKind kind;
  int index;     // item or column; -1 when none
  QString text;  // the new text
  // Set for DefaultFieldText when a language is applied: the field takes
  // `text` only while it holds exactly this (the other language's default).
  std::optional<QString> onlyReplacing;

  // What the control should hold afterwards, given what it holds now.
  QString NewText(const QString& current) const;
};

using TextUseFunction = std::function<void(const TextUse&)>;

// The windows, in the order a language is applied to them.
const QStringList& WindowNames();

// Calls `use` for every control text of `window` in `language`, in table
// order. A window sets each control found by `component`; for lists it may
// prefer ItemTexts. Keep the selected index of a list across the change.
// For example, in the general settings window:
//
//   ForEachText(u"TForm4", language, [this](const TextUse& use) {
//     if (use.kind == TextKind::WindowCaption) return setWindowTitle(use.text);
//     if (auto* edit = findChild<QLineEdit*>(use.component);
//         edit && use.kind == TextKind::DefaultFieldText)
//       return edit->setText(use.NewText(edit->text()));
//     ...
//   });
void ForEachText(QStringView window, Language language, const TextUseFunction& use);

// The same walk with the built-in texts, for building the window.
void ForEachBuiltInText(QStringView window, const TextUseFunction& use);

// The items of one list, by index.
QStringList ItemTexts(QStringView window, QStringView component, Language language);
QStringList BuiltInItemTexts(QStringView window, QStringView component);

// Applying a language to all windows: for "English" or "Nederlands" calls
// `applyWindow` for each window of WindowNames() in order and returns true;
// for any other name calls nothing (the windows keep what they show) and
// returns false.
bool ApplyLanguage(QStringView name, const std::function<void(const QString& window, Language language)>& applyWindow);

}  // namespace kestrova::language
