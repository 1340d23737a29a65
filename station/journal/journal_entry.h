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
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <optional>

#include "measurement/measurement.h"

namespace kestrova::station::journal {

// A journal line keeps one measurement, all but its averaging count.
using JournalEntry = measurement::Measurement;
using EntryTrend = measurement::Trend;

// The first line of every journal of this version, without its newline.
inline constexpr char kJournalMagic[] = "kestrova-journal";
inline constexpr int kJournalVersion = 1;
QByteArray JournalHeaderLine();  // "kestrova-journal 1\n"

// The entry's line, ending in "\n".
QByteArray EncodeEntry(const JournalEntry& entry);
// The entry of one line (with or without its "\n"); nullopt when the line is
// not a complete, intact entry.
std::optional<JournalEntry> DecodeEntry(QByteArrayView line);

}  // namespace kestrova::station::journal
