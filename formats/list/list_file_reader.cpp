#include "formats/list/list_file_reader.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

#include "formats/list/list_format.h"
#include "language/language.h"
#include "settings/cp1252.h"

namespace kestrova::formats {
namespace {

constexpr std::uint16_t kBiffLabel = 0x0204;
constexpr std::uint16_t kBiffEof = 0x000A;
// BOF records of BIFF2 to BIFF8; the station writes 0x0809.
constexpr std::uint16_t kBiffBofs[] = {0x0009, 0x0209, 0x0409, 0x0809};

// One row of cells as the file holds them (UTF-8, or Windows-1252 in an
// .xls): views into the file's bytes, nothing copied.
struct CellRow {
  int line = 0;
  std::array<QByteArrayView, kListColumnCount> cells{};
  int count = 0;             // cells in the row; only the first kListColumnCount are kept
  bool missingCell = false;  // .xls: a cell of the row is not in the sheet

  void Add(QByteArrayView cell) {
    if (count < kListColumnCount) cells[count] = cell;
    ++count;
  }
};

struct Split {
  std::vector<CellRow> rows;
  std::vector<ListFileProblem> problems;
  bool notASheet = false;
  bool cp1252 = false;
};

QString CellText(QByteArrayView cell, bool cp1252) {
  return cp1252 ? settings::FromCp1252(cell) : QString::fromUtf8(cell);
}

std::uint16_t U16(const QByteArray& bytes, qsizetype at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// The lines of a text file, without their CR LF (or LF) and a leading UTF-8 mark.
template <typename EachLine>
void ForEachLine(const QByteArray& bytes, const EachLine& each) {
  const QByteArrayView all(bytes);
  qsizetype at = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  int line = 0;
  while (at < all.size()) {
    qsizetype end = all.indexOf('\n', at);
    if (end < 0) end = all.size();
    qsizetype stop = end;
    if (stop > at && all[stop - 1] == '\r') --stop;
    each(++line, all.sliced(at, stop - at));
    at = end + 1;
  }
}

Split SplitText(const QByteArray& bytes) {
  Split split;
  split.rows.reserve(static_cast<size_t>(bytes.count('\n')) + 1);
  ForEachLine(bytes, [&](int line, QByteArrayView text) {
    CellRow row{line};
    qsizetype at = 0;
    while (true) {
      const qsizetype tab = text.indexOf('\t', at);
      row.Add(text.sliced(at, (tab < 0 ? text.size() : tab) - at));
      if (tab < 0) break;
      at = tab + 1;
    }
    split.rows.push_back(row);
  });
  return split;
}

// Fields separated by commas, each between quotes (the station's, or any
// other mark that opens and closes a field) or bare.
bool SplitCsvLine(QByteArrayView text, CellRow& row) {
  qsizetype at = 0;
  while (true) {
    const char first = at < text.size() ? text[at] : '\0';
    if (first == '"' || first == '\'') {
      const qsizetype close = text.indexOf(first, at + 1);
      if (close < 0) return false;
      row.Add(text.sliced(at + 1, close - at - 1));
      at = close + 1;
      if (at < text.size() && text[at] != ',') return false;
    } else {
      qsizetype comma = text.indexOf(',', at);
      if (comma < 0) comma = text.size();
      row.Add(text.sliced(at, comma - at));
      at = comma;
    }
    if (at >= text.size()) return true;
    ++at;  // the comma
  }
}

Split SplitCsv(const QByteArray& bytes) {
  Split split;
  split.rows.reserve(static_cast<size_t>(bytes.count('\n')) + 1);
  ForEachLine(bytes, [&](int line, QByteArrayView text) {
    CellRow row{line};
    if (SplitCsvLine(text, row)) {
      split.rows.push_back(row);
    } else {
      split.problems.push_back({line, QStringLiteral("a quoted cell is not closed")});
    }
  });
  return split;
}

Split SplitXls(const QByteArray& bytes) {
  Split split;
  split.cp1252 = true;
  if (bytes.size() < 4 || std::find(std::begin(kBiffBofs), std::end(kBiffBofs), U16(bytes, 0)) == std::end(kBiffBofs)) {
    split.notASheet = true;
    split.problems.push_back({0, QStringLiteral("not a sheet of the station's kind (no BIFF start record)")});
    return split;
  }
  std::map<int, std::array<std::optional<QByteArrayView>, kListColumnCount>> sheet;
  qsizetype at = 0;
  bool ended = false;
  while (at < bytes.size()) {
    if (at + 4 > bytes.size() || at + 4 + U16(bytes, at + 2) > bytes.size()) {
      split.problems.push_back({0, QStringLiteral("the file is cut short at byte %1").arg(at)});
      break;
    }
    const std::uint16_t type = U16(bytes, at);
    const int length = U16(bytes, at + 2);
    const qsizetype data = at + 4;
    at = data + length;
    if (type == kBiffEof) {
      ended = true;
      break;
    }
    if (type != kBiffLabel) continue;
    if (length < 8 || 8 + U16(bytes, data + 6) > length) {
      split.problems.push_back(
          {length >= 2 ? U16(bytes, data) + 1 : 0, QStringLiteral("a damaged cell at byte %1").arg(data - 4)});
      continue;
    }
    const int row = U16(bytes, data);
    const int column = U16(bytes, data + 2);
    if (column < kListColumnCount) sheet[row][column] = QByteArrayView(bytes).sliced(data + 8, U16(bytes, data + 6));
  }
  if (!ended && (split.problems.empty() || split.problems.back().line != 0))
    split.problems.push_back({0, QStringLiteral("the file ends without its end record")});
  split.rows.reserve(sheet.size());
  for (const auto& [row, cells] : sheet) {
    CellRow r{row + 1};
    for (const auto& cell : cells) {
      r.missingCell = r.missingCell || !cell;
      r.Add(cell.value_or(QByteArrayView()));
    }
    split.rows.push_back(r);
  }
  return split;
}

bool IsBlank(const CellRow& row) {
  for (int i = 0; i < std::min(row.count, kListColumnCount); ++i)
    if (!row.cells[i].trimmed().isEmpty()) return false;
  return true;
}

// The header row in either language: "Nr." first, or the date column's title.
bool IsHeader(const CellRow& row) {
  using language::Language;
  using language::TextId;
  static const QByteArray number = language::Text(TextId::TForm1_StringGrid1_Header0, Language::English).toLatin1();
  static const QByteArray dateTitles[] = {
      language::Text(TextId::TForm1_StringGrid1_Header1, Language::English).toLatin1(),
      language::Text(TextId::TForm1_StringGrid1_Header1, Language::Dutch).toLatin1()};
  if (row.count < 1) return false;
  if (row.cells[0].trimmed() == number) return true;
  if (row.count < 2) return false;
  const QByteArrayView second = row.cells[1].trimmed();
  return std::any_of(std::begin(dateTitles), std::end(dateTitles), [&](const QByteArray& t) { return second == t; });
}

// A number with a decimal point or comma (at most one), an optional minus.
std::optional<double> ParseNumber(QByteArrayView cell) {
  const QByteArrayView text = cell.trimmed();
  char buffer[64];
  if (text.isEmpty() || text.size() >= qsizetype(sizeof buffer)) return std::nullopt;
  int marks = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    buffer[i] = text[i] == ',' ? '.' : text[i];
    marks += buffer[i] == '.';
  }
  if (marks > 1) return std::nullopt;
  double value = 0;
  const char* end = buffer + text.size();
  const auto result = std::from_chars(buffer, end, value, std::chars_format::fixed);
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// "9.05.00" (or with colons): hour, minute, second.
std::optional<QTime> ParseTime(QByteArrayView text) {
  int parts[3] = {-1, -1, -1};
  int part = 0;
  int digits = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (parts[part] < 0) parts[part] = 0;
      parts[part] = parts[part] * 10 + (c - '0');
      if (++digits > 2) return std::nullopt;
    } else if ((c == '.' || c == ':') && part < 2 && digits > 0) {
      ++part;
      digits = 0;
    } else {
      return std::nullopt;
    }
  }
  if (part != 2 || digits != 2 || parts[1] < 0) return std::nullopt;
  const QTime time(parts[0], parts[1], parts[2]);
  if (!time.isValid()) return std::nullopt;
  return time;
}

// The three numbers of a short date, in the order written, then a mask of
// those written with more than two digits (a year "0001" is year 1, not 2001).
using DateParts = std::array<int, 4>;

DateParts::value_type LongMask(int index) { return 1 << index; }

std::optional<DateParts> DateNumbers(QByteArrayView text) {
  DateParts numbers{};
  int count = 0;
  int digits = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (digits == 0 && ++count > 3) return std::nullopt;
      if (++digits > 4) return std::nullopt;
      if (digits == 3) numbers[3] |= LongMask(count - 1);
      numbers[count - 1] = numbers[count - 1] * 10 + (c - '0');
    } else {
      digits = 0;
    }
  }
  if (count != 3) return std::nullopt;
  return numbers;
}

enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };
constexpr DateOrder kOrders[] = {DateOrder::DayMonthYear, DateOrder::MonthDayYear, DateOrder::YearMonthDay};

QDate DateIn(const DateParts& n, DateOrder order) {
  // A year of two digits is taken as 20yy.
  auto year = [&n](int index) { return n[index] < 100 && !(n[3] & LongMask(index)) ? 2000 + n[index] : n[index]; };
  switch (order) {
    case DateOrder::DayMonthYear: return QDate(year(2), n[1], n[0]);
    case DateOrder::MonthDayYear: return QDate(year(2), n[0], n[1]);
    case DateOrder::YearMonthDay: return QDate(year(0), n[1], n[2]);
  }
  return {};
}

// A short date with a month's name ("6 Mar 2013", the C locale's short date
// a station without a language setting writes), read the way this machine's
// locale or the C locale writes it; invalid when neither reads it.
QDate NamedMonthDate(const QString& text) {
  for (const QLocale& locale : {QLocale::system(), QLocale::c()}) {
    QDate date = locale.toDate(text, QLocale::ShortFormat);
    if (!date.isValid()) continue;
    // A two-digit year is taken as 20yy.
    if (date.year() < 2000 && !locale.dateFormat(QLocale::ShortFormat).contains(QLatin1String("yyyy")))
      date = date.addYears(100);
    return date;
  }
  return {};
}

// A date cell split in its date and time: the time is the last word.
struct DateTimeText {
  QByteArrayView date;
  QByteArrayView time;
};
DateTimeText SplitDateTime(QByteArrayView cell) {
  const QByteArrayView text = cell.trimmed();
  qsizetype blank = text.size();
  while (blank > 0 && text[blank - 1] != ' ' && text[blank - 1] != '\t') --blank;
  return {text.first(blank).trimmed(), text.sliced(blank)};
}

// The order of day and month that reads the file's dates; see the top of the header.
DateOrder ChooseOrder(const std::vector<std::optional<DateParts>>& dates, const QDate& fileDay) {
  int bestMatches = 0, bestValid = -1;
  DateOrder byName = DateOrder::DayMonthYear, byValid = DateOrder::DayMonthYear;
  for (DateOrder order : kOrders) {
    int matches = 0, valid = 0;
    std::optional<DateParts> last;
    QDate lastDate;
    for (const auto& n : dates) {
      if (!n) continue;
      if (n != last) {
        last = n;
        lastDate = DateIn(*n, order);
      }
      valid += lastDate.isValid();
      matches += fileDay.isValid() && lastDate == fileDay;
    }
    if (matches > bestMatches) bestMatches = matches, byName = order;
    if (valid > bestValid) bestValid = valid, byValid = order;
  }
  return bestMatches > 0 ? byName : byValid;
}

}  // namespace

int ListFormatOfName(const QString& fileName) {
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  for (int format : {kListFormatText, kListFormatCsv, kListFormatXls}) {
    if (u'.' + suffix == ListExtension(format)) return format;
  }
  return -1;
}

QDate ListFileDay(const QString& fileName) {
  static const QRegularExpression name(QStringLiteral(R"(^([1-9]\d?)-([1-9]\d?)-(\d{4})\.[^.]+$)"));
  const QRegularExpressionMatch m = name.match(QFileInfo(fileName).fileName());
  if (!m.hasMatch()) return {};
  return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
}

ListFileContents ReadListFile(const QString& path, platform::Links links) {
  ListFileContents contents;
  const int format = ListFormatOfName(path);
  if (format < 0) {
    contents.state = ListFileContents::State::NotAList;
    contents.problems.push_back({0, QStringLiteral("not a list file (.txt, .csv or .xls)")});
    return contents;
  }
  QString why;
  const std::optional<QByteArray> bytes = platform::ReadCheckedFile(path, links, kMaxListFileBytes, &why);
  if (!bytes) {
    contents.state = ListFileContents::State::Unreadable;
    contents.problems.push_back({0, why});
    return contents;
  }
  return ReadListBytes(*bytes, format, ListFileDay(path));
}

ListFileContents ReadListBytes(const QByteArray& bytes, int format, const QDate& fileDay) {
  Split split = format == kListFormatXls   ? SplitXls(bytes)
                : format == kListFormatCsv ? SplitCsv(bytes)
                                           : SplitText(bytes);
  ListFileContents contents;
  contents.problems = std::move(split.problems);
  if (split.notASheet) {
    contents.state = ListFileContents::State::NotAList;
    return contents;
  }

  // The rows with four cells, their date and time cells apart.
  struct Candidate {
    const CellRow* row;
    DateTimeText dateTime;
  };
  std::vector<Candidate> candidates;
  std::vector<std::optional<DateParts>> dates;
  candidates.reserve(split.rows.size());
  dates.reserve(split.rows.size());
  auto problem = [&](const CellRow& row, const QString& what) { contents.problems.push_back({row.line, what}); };
  for (const CellRow& row : split.rows) {
    if (IsBlank(row) || IsHeader(row)) continue;
    if (row.missingCell) {
      problem(row, QStringLiteral("a cell of the row is missing"));
    } else if (row.count != kListColumnCount) {
      problem(row, QStringLiteral("%1 cells instead of %2").arg(row.count).arg(kListColumnCount));
    } else {
      candidates.push_back({&row, SplitDateTime(row.cells[kColumnDateTime])});
      dates.push_back(DateNumbers(candidates.back().dateTime.date));
    }
  }
  const DateOrder order = ChooseOrder(dates, fileDay);

  contents.rows.reserve(candidates.size());
  QByteArrayView lastDateText;
  QDate lastDate;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const CellRow& row = *candidates[i].row;
    const DateTimeText& dt = candidates[i].dateTime;
    const auto text = [&](int column) { return CellText(row.cells[column].trimmed(), split.cp1252); };
    if (i == 0 || dt.date != lastDateText) {
      lastDate = dates[i] ? DateIn(*dates[i], order) : NamedMonthDate(CellText(dt.date, split.cp1252));
      lastDateText = dt.date;
    }
    const QDate date = lastDate;
    const auto time = ParseTime(dt.time);
    const auto pressure = ParseNumber(row.cells[kColumnPressure]);
    const auto temperature = ParseNumber(row.cells[kColumnTemperature]);
    if (!date.isValid() || !time) {
      problem(row, QStringLiteral("cannot read the date and time \"%1\"").arg(text(kColumnDateTime)));
    } else if (!pressure) {
      problem(row, QStringLiteral("cannot read the pressure \"%1\"").arg(text(kColumnPressure)));
    } else if (!temperature) {
      problem(row, QStringLiteral("cannot read the temperature \"%1\"").arg(text(kColumnTemperature)));
    } else {
      contents.rows.push_back({row.line, date, *time, *pressure, *temperature});
    }
  }
  std::sort(contents.problems.begin(), contents.problems.end(),
            [](const ListFileProblem& a, const ListFileProblem& b) { return a.line < b.line; });
  if (contents.rows.empty() && !contents.problems.empty()) contents.state = ListFileContents::State::NotAList;
  return contents;
}

}  // namespace kestrova::formats
