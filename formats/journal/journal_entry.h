// One measurement as the day journal keeps it, and its line in the journal.
//
// A journal is a text file of one day: a header line naming the format and
// its version, then one line per measurement:
//
//   2024-05-01T09:05:00.123+02:00 <TAB> 1008.4123456789 <TAB> 18.53 <TAB> UR <TAB> 1a2b3c4d
//
// time with milliseconds and the UTC offset; pressure (hPa) and temperature
// (°C) in the shortest decimal text that reads back to the same double;
// the pressure and temperature trend (U up, D down, R level); and a checksum
// of everything before it, so a half-written or damaged line is recognised.
//
// Besides the measurements, a journal holds a mark where the day's files were
// written with every row of the day so far:
//
//   files-written <TAB> 2024-05-01T23:59:59.500+02:00 <TAB> 5e6f7a8b
//
// the word, the time the files were written, and a checksum as above. A
// journal whose last line is that mark has nothing its day files lack.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <optional>

#include "measurement/measurement.h"

namespace kestrova::formats {

// A journal line keeps one measurement, all but its averaging count. Read
// back from a journal its time keeps the UTC offset it was written with
// (Qt::OffsetFromUTC, or Qt::UTC for an offset of 0): date() and time() are
// the local date and time the station measured under; == compares the moment.
using JournalEntry = measurement::Measurement;

// The first line of every journal of this version, without its newline.
inline constexpr char kJournalMagic[] = "kestrova-journal";
inline constexpr int kJournalVersion = 1;
QByteArray JournalHeaderLine();  // "kestrova-journal 1\n"

// No line of an entry is longer (today's lines are about 90 bytes; room is
// left for fields to come). A longer line is damage, and readers skip it
// without holding it whole.
inline constexpr qsizetype kMaxEntryLineBytes = 1024;

// The entry's line, ending in "\n".
QByteArray EncodeEntry(const JournalEntry& entry);
// The entry of one line (with or without its "\n"); nullopt when the line is
// not a complete, intact entry.
std::optional<JournalEntry> DecodeEntry(QByteArrayView line);

// The mark "the day files were written at `time` with every row above", as a
// line ending in "\n".
QByteArray EncodeFilesWrittenMark(const QDateTime& time);
// The time of the mark on one line (with or without its "\n"); nullopt when
// the line is not an intact mark.
std::optional<QDateTime> DecodeFilesWrittenMark(QByteArrayView line);

}  // namespace kestrova::formats
