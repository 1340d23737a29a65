// The list's files: tab-separated text, quoted CSV and a bare sequence of BIFF
// records (.xls), the day's file name, and the texts of the "Save List as..."
// dialog.
//
// Files hold the data rows only, never the header. Cells are written as they
// stand, lines end in CR LF. Text and CSV are UTF-8 (all that the cells hold in
// practice is ASCII); the .xls cells are 8-bit text in Windows-1252, the code
// page a BIFF reader assumes when the file names none.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include "formats/list/list_format.h"
#include "station/list/list_model.h"

namespace kestrova::station {

// The formats (formats/list), as the list writes them.
using formats::kListFormatCsv;
using formats::kListFormatText;
using formats::kListFormatXls;
using formats::ListExtension;
using formats::ListFormat;

// `dataFolder` (with or without its trailing "/") + `dayText` + the extension;
// empty when `saveFormat` names no format.
QString DayListFilePath(const QString& dataFolder, const QString& dayText, int saveFormat);

// The writers. Each writes every row of `rows` to `out` and returns false as
// soon as a write fails.
bool WriteListText(QIODevice& out, const ListRows& rows);
bool WriteListCsv(QIODevice& out, const ListRows& rows, QChar quote = u'"');
// BOF, one LABEL per cell column by column (all rows of column 0, then 1, 2,
// 3), EOF. Sheet rows have 16 bits: rows past sheet row 65535 are left out.
bool WriteListXls(QIODevice& out, const ListRows& rows);
// One LABEL record: type 0x0204, length n + 8, row, column, format 0, n, text.
bool WriteXlsLabel(QIODevice& out, int column, int sheetRow, const QString& text);

// The same as bytes, for callers that want the file's content.
QByteArray ListTextBytes(const ListRows& rows);
QByteArray ListCsvBytes(const ListRows& rows, QChar quote = u'"');
QByteArray ListXlsBytes(const ListRows& rows);

// Text in Windows-1252; characters it lacks become '?'.
QByteArray ToWindows1252(const QString& text);

// Writes `rows` to exactly `path` (no extension added) in `saveFormat`. The
// content goes to a temporary file beside the target, which replaces the old
// file only once it is complete: a failed save leaves the old file as it was
// and no temporary file behind. Returns false when nothing was written (no
// format chosen, folder missing or not writable, a write failed); `error`,
// when given, then gets why ("No space left on device", "the file is
// read-only", ...). The caller shows nothing to the user.
bool SaveListToFile(const ListRows& rows, const QString& path, int saveFormat, QString* error = nullptr);

// Texts of the "Save List as..." dialog for the language and the format.
struct ListSaveDialogTexts {
  QString title;             // "Save List" / "Lijst opslaan"
  QString filter;            // "Text files (*.txt)|*.txt": description|pattern
  QString defaultExtension;  // "txt", no dot
  bool hasFormat = false;    // false: no format chosen, leave filter and extension as they were
};
// Dutch when `currentLanguage` is exactly "Nederlands", English otherwise.
ListSaveDialogTexts ListSaveDialogTextsFor(const QString& currentLanguage, int saveFormat);

// The folder the dialog starts in: `listSaveDir` when that folder exists,
// otherwise empty (the dialog then starts where it last was).
QString ListSaveDialogStartFolder(const QString& listSaveDir);

// The new ListSaveDir after the user chose `fileName`: its folder with a
// trailing "/". Empty for an empty name.
QString ListSaveDirFromFileName(const QString& fileName);

}  // namespace kestrova::station
