// Reading the list's day files back (see list_files.h for the three formats
// the station writes): tab-separated text, quoted CSV and the bare BIFF
// records of an .xls, in either language. Numbers may have a decimal point or
// a decimal comma; a header line ("Nr.", "Date/Time" or "Datum/Tijd") and the
// empty row of an empty list are passed over.
//
// The date cell is the locale's short date, so the order of day and month
// depends on the machine that wrote it: the file's name ("6-3-2013.txt", day
// first) settles it where the rows allow more than one reading, else the
// first order that reads every row, of day-month-year, month-day-year and
// year-month-day. A two-digit year is taken as 20yy. A date with a month's
// name ("6 Mar 2013") is read as this machine's locale or the C locale
// writes its short date.
//
// Nothing here stops at a bad line: each line that cannot be read is told
// with its number (for an .xls, its sheet row counted from 1) and left out.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <vector>

#include "platform/files/checked_file.h"

namespace kestrova::formats {

struct ListFileRow {
  int line = 0;  // counted from 1
  QDate date;    // local wall-clock date and time, to the second
  QTime time;
  double pressure = 0;     // hPa, as the cell shows it
  double temperature = 0;  // °C, as the cell shows it
};

struct ListFileProblem {
  int line = 0;  // 0: the file as a whole
  QString what;
};

struct ListFileContents {
  enum class State {
    Read,        // `rows` holds every line that could be read
    Unreadable,  // the file could not be opened or read
    NotAList,    // not a list of the station (no line could be read, or not a sheet)
  };
  State state = State::Read;
  std::vector<ListFileRow> rows;
  std::vector<ListFileProblem> problems;  // lines left out, or why the file could not be read
};

// kListFormatText, kListFormatCsv or kListFormatXls by the name's extension
// (any letter case); -1 for any other name.
int ListFormatOfName(const QString& fileName);

// The day a day file's name stands for ("6-3-2013.txt", day-month-year
// without leading zeros, as MakeDayText makes it); invalid for other names.
QDate ListFileDay(const QString& fileName);

// No day list comes near this (a day at the shortest interval is about
// 1 MB); a larger file is not read.
inline constexpr qint64 kMaxListFileBytes = 64 * 1024 * 1024;

// Reads the file at `path` in the format its extension names, opened by the
// station's rule for files it did not make (platform/files/checked_file.h):
// a regular file of at most kMaxListFileBytes, a link only as `links` allows.
ListFileContents ReadListFile(const QString& path, platform::Links links = platform::Links::NotFollowed);
// The same from the file's bytes; `fileDay` (may be invalid) is the day the
// file's name stands for.
ListFileContents ReadListBytes(const QByteArray& bytes, int format, const QDate& fileDay);

}  // namespace kestrova::formats
