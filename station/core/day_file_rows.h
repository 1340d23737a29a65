// The rows a day's list file holds already, and the rule that keeps them:
// no day file is ever replaced by one that lacks a row of it.
//
// A row is known by its local date and its time to the second, the way the
// list shows it. Rows can be in the day file and not in the journal: measured
// while the journal could not be written (a full or read-only state folder)
// and saved at the close, or in a journal line damaged since. A start takes
// them back from the file (WithRowsOf), and the day files' writer refuses to
// write over a list that holds a row the new one lacks
// (ListReplacementProblem).
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <vector>

#include "measurement/measurement.h"
#include "station/list/list_model.h"

namespace kestrova::station {

using measurement::Measurement;

// The rows of `day` in the day's list file of `saveFormat` in `folder`, as
// measurements: the local time to the second, the values as the file shows
// them, trends level, averaging unknown. Empty when there is no such file (or
// no list format is chosen); `problem`, when given, gets why a file that is
// there could not be read.
std::vector<Measurement> DayListRows(const QString& folder, const QDate& day, int saveFormat,
                                     QString* problem = nullptr);

// `rows` (a day read back from its journal, in their order) with each row of
// `fileRows` whose second none of them has, put in time order among them.
// `added`, when given, gets how many were added.
std::vector<Measurement> WithRowsOf(std::vector<Measurement> rows, const std::vector<Measurement>& fileRows,
                                    int* added = nullptr);

// Empty when the list file at `path` (of `day`, in `saveFormat`) may be
// replaced by `newBytes`; otherwise why not, for a log line: the file holds
// rows the new list lacks. No file at `path`, or one that cannot be read as
// a list: empty (what cannot be read is not compared).
QString ListReplacementProblem(const QString& path, int saveFormat, const QDate& day, const QByteArray& newBytes);

// The list file's bytes of `rows` in `saveFormat` (empty for no format).
QByteArray ListFileBytes(const ListRows& rows, int saveFormat);

}  // namespace kestrova::station
