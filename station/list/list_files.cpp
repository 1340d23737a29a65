#include "station/list/list_files.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <cstdint>

#include "platform/files/atomic_file_writer.h"
#include "settings/cp1252.h"

namespace kestrova::station {

namespace {

constexpr char kTab = '\t';
constexpr char kLineEnd[] = "\r\n";

constexpr std::uint16_t kBiffBof = 0x0809;
constexpr std::uint16_t kBiffLabel = 0x0204;
constexpr std::uint16_t kBiffEof = 0x000A;
constexpr std::uint16_t kBofVersion = 0;
constexpr std::uint16_t kBofWorksheet = 0x0010;
constexpr int kLabelHeaderData = 8;   // row, column, format, length
constexpr int kMaxSheetRow = 0xFFFF;  // sheet rows are 16-bit
constexpr int kMaxLabelText = 0xFFFF - kLabelHeaderData;

void PutU16(QByteArray& out, std::uint16_t value) {
  out.append(static_cast<char>(value & 0xFF));
  out.append(static_cast<char>(value >> 8));
}

bool WriteAll(QIODevice& out, const QByteArray& bytes) { return out.write(bytes) == bytes.size(); }

template <typename Writer>
QByteArray ToBytes(Writer&& write) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  write(buffer);
  return bytes;
}

}  // namespace

QByteArray ToWindows1252(const QString& text) { return settings::ToCp1252(text); }

QString DayListFilePath(const QString& dataFolder, const QString& dayText, int saveFormat) {
  const QString extension = ListExtension(saveFormat);
  if (extension.isEmpty()) return {};
  QString folder = dataFolder;
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder + dayText + extension;
}

bool WriteListText(QIODevice& out, const ListRows& rows) {
  for (const ListRow& row : rows) {
    QByteArray line;
    for (int column = 0; column < kListColumnCount; ++column) {
      if (column > 0) line.append(kTab);
      line.append(row[column].toUtf8());
    }
    line.append(kLineEnd);
    if (!WriteAll(out, line)) return false;
  }
  return true;
}

bool WriteListCsv(QIODevice& out, const ListRows& rows, QChar quote) {
  const QByteArray q = QString(quote).toUtf8();
  for (const ListRow& row : rows) {
    QByteArray line;
    for (int column = 0; column < kListColumnCount; ++column) {
      if (column > 0) line.append(',');
      line.append(q).append(row[column].toUtf8()).append(q);
    }
    line.append(kLineEnd);
    if (!WriteAll(out, line)) return false;
  }
  return true;
}

bool WriteXlsLabel(QIODevice& out, int column, int sheetRow, const QString& text) {
  QByteArray bytes = ToWindows1252(text);
  if (bytes.size() > kMaxLabelText) bytes.truncate(kMaxLabelText);
  const auto n = static_cast<std::uint16_t>(bytes.size());
  QByteArray record;
  record.reserve(12 + n);
  PutU16(record, kBiffLabel);
  PutU16(record, static_cast<std::uint16_t>(n + kLabelHeaderData));
  PutU16(record, static_cast<std::uint16_t>(sheetRow));
  PutU16(record, static_cast<std::uint16_t>(column));
  PutU16(record, 0);  // cell format index
  PutU16(record, n);
  record.append(bytes);
  return WriteAll(out, record);
}

bool WriteListXls(QIODevice& out, const ListRows& rows) {
  QByteArray bof;
  PutU16(bof, kBiffBof);
  PutU16(bof, 8);
  PutU16(bof, kBofVersion);
  PutU16(bof, kBofWorksheet);
  PutU16(bof, 0);  // build
  PutU16(bof, 0);  // year
  if (!WriteAll(out, bof)) return false;

  const int sheetRows = static_cast<int>(std::min<qsizetype>(rows.size(), kMaxSheetRow + 1));
  for (int column = 0; column < kListColumnCount; ++column) {
    for (int sheetRow = 0; sheetRow < sheetRows; ++sheetRow) {
      if (!WriteXlsLabel(out, column, sheetRow, rows.at(sheetRow)[column])) return false;
    }
  }

  QByteArray eof;
  PutU16(eof, kBiffEof);
  PutU16(eof, 0);
  return WriteAll(out, eof);
}

QByteArray ListTextBytes(const ListRows& rows) {
  return ToBytes([&](QIODevice& out) { WriteListText(out, rows); });
}

QByteArray ListCsvBytes(const ListRows& rows, QChar quote) {
  return ToBytes([&](QIODevice& out) { WriteListCsv(out, rows, quote); });
}

QByteArray ListXlsBytes(const ListRows& rows) {
  return ToBytes([&](QIODevice& out) { WriteListXls(out, rows); });
}

bool SaveListToFile(const ListRows& rows, const QString& path, int saveFormat, QString* error) {
  if (ListExtension(saveFormat).isEmpty() || path.isEmpty()) {
    if (error) *error = path.isEmpty() ? QStringLiteral("no file name") : QStringLiteral("no list format chosen");
    return false;
  }
  return platform::WriteFileAtomically(
      path,
      [&](QIODevice& out) {
        switch (saveFormat) {
          case kListFormatText: return WriteListText(out, rows);
          case kListFormatCsv: return WriteListCsv(out, rows, u'"');
          case kListFormatXls: return WriteListXls(out, rows);
        }
        return false;
      },
      error);
}

ListSaveDialogTexts ListSaveDialogTextsFor(const QString& currentLanguage, int saveFormat) {
  struct Entry {
    const char* extension;
    const char* english;
    const char* dutch;
  };
  static constexpr Entry kEntries[] = {
      {"txt", "Text files (*.txt)|*.txt", "Tekst bestanden (*.txt)|*.txt"},
      {"csv", "Comma separated text (*.csv)|*.csv", "Komma gescheiden tekst (*.csv)|*.csv"},
      {"xls", "Excel files (*.xls)|*.xls", "Excel bestanden (*.xls)|*.xls"},
  };
  const bool dutch = currentLanguage == QLatin1String("Nederlands");
  ListSaveDialogTexts texts;
  texts.title = dutch ? QStringLiteral("Lijst opslaan") : QStringLiteral("Save List");
  if (saveFormat >= 0 && saveFormat < static_cast<int>(std::size(kEntries))) {
    const Entry& entry = kEntries[saveFormat];
    texts.filter = QString::fromLatin1(dutch ? entry.dutch : entry.english);
    texts.defaultExtension = QString::fromLatin1(entry.extension);
    texts.hasFormat = true;
  }
  return texts;
}

QString ListSaveDialogStartFolder(const QString& listSaveDir) {
  if (listSaveDir.isEmpty() || !QFileInfo(listSaveDir).isDir()) return {};
  return listSaveDir;
}

QString ListSaveDirFromFileName(const QString& fileName) {
  if (fileName.isEmpty()) return {};
  QString folder = QFileInfo(fileName).absolutePath();
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder;
}

}  // namespace kestrova::station
