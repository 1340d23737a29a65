#include "station/core/day_file_rows.h"

#include <QFileInfo>
#include <algorithm>
#include <set>
#include <utility>

#include "formats/list/list_file_reader.h"
#include "measurement/measurement_text.h"
#include "station/list/list_files.h"

namespace kestrova::station {
namespace {

using formats::ListFileContents;
using formats::ListFileRow;
using formats::ReadListBytes;
using formats::ReadListFile;

// A row's date and time to the second, as a list shows it.
using RowKey = std::pair<qint64, int>;  // Julian day, second of the day

RowKey KeyOf(const QDate& date, const QTime& time) { return {date.toJulianDay(), time.msecsSinceStartOfDay() / 1000}; }

RowKey KeyOf(const Measurement& m) { return KeyOf(m.time.date(), m.time.time()); }

std::set<RowKey> KeysOf(const std::vector<ListFileRow>& rows) {
  std::set<RowKey> keys;
  for (const ListFileRow& row : rows) keys.insert(KeyOf(row.date, row.time));
  return keys;
}

}  // namespace

std::vector<Measurement> DayListRows(const QString& folder, const QDate& day, int saveFormat, QString* problem) {
  std::vector<Measurement> rows;
  const QString path = DayListFilePath(folder, measurement::MakeDayText(day), saveFormat);
  if (path.isEmpty() || !QFileInfo::exists(path)) return rows;
  const ListFileContents contents = ReadListFile(path);
  if (contents.state != ListFileContents::State::Read) {
    if (problem) *problem = contents.problems.empty() ? QStringLiteral("not a list") : contents.problems.front().what;
    return rows;
  }
  rows.reserve(contents.rows.size());
  for (const ListFileRow& row : contents.rows) {
    if (row.date != day) continue;
    Measurement m;
    m.time = QDateTime(row.date, row.time);
    m.pressure = row.pressure;
    m.temperature = row.temperature;
    rows.push_back(m);
  }
  return rows;
}

std::vector<Measurement> WithRowsOf(std::vector<Measurement> rows, const std::vector<Measurement>& fileRows,
                                    int* added) {
  std::set<RowKey> have;
  for (const Measurement& m : rows) have.insert(KeyOf(m));
  int count = 0;
  for (const Measurement& m : fileRows) {
    if (!have.insert(KeyOf(m)).second) continue;
    rows.push_back(m);
    ++count;
  }
  if (count > 0) {
    std::stable_sort(rows.begin(), rows.end(), [](const Measurement& a, const Measurement& b) {
      return a.time.toMSecsSinceEpoch() < b.time.toMSecsSinceEpoch();
    });
  }
  if (added) *added = count;
  return rows;
}

QString ListReplacementProblem(const QString& path, int saveFormat, const QDate& day, const QByteArray& newBytes) {
  if (!QFileInfo::exists(path)) return {};
  // A file that cannot be read as a list is not held against the new one:
  // what cannot be read cannot be compared, and the station's own file must
  // never be stuck for good.
  const ListFileContents old = ReadListFile(path);
  if (old.state != ListFileContents::State::Read || old.rows.empty()) return {};
  const ListFileContents replacement = ReadListBytes(newBytes, saveFormat, day);
  const std::set<RowKey> kept = KeysOf(replacement.rows);
  int lacking = 0;
  for (const ListFileRow& row : old.rows) lacking += kept.count(KeyOf(row.date, row.time)) ? 0 : 1;
  if (lacking == 0) return {};
  return QString("it holds %1 rows, %2 of which the new list lacks").arg(old.rows.size()).arg(lacking);
}

QByteArray ListFileBytes(const ListRows& rows, int saveFormat) {
  switch (saveFormat) {
    case kListFormatText: return ListTextBytes(rows);
    case kListFormatCsv: return ListCsvBytes(rows);
    case kListFormatXls: return ListXlsBytes(rows);
    default: return {};
  }
}

}  // namespace kestrova::station
