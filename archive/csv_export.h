// A range of the archive as CSV: the raw rows, or buckets of a chosen step
// with the minimum, mean and maximum of each quantity. The first line names
// each column and its unit; fields are separated by commas, numbers have a
// decimal point, times are ISO 8601 with milliseconds and the row's own UTC
// offset, lines end in LF.
//
// Pressures and temperatures are written with two decimals, as the web
// documents give them (the sensor resolves 0.01 hPa at best).
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include "archive/archive_reader.h"

namespace kestrova::archive {

// The header lines, without their line end.
QByteArray RawCsvHeader();
QByteArray BucketCsvHeader();

// "2024-05-01T09:05:00.123+02:00": the instant at the offset.
QByteArray IsoTime(qint64 utcMs, int utcOffset);

// Writes the station's rows of `range` (stepSeconds 0) or its buckets of
// `stepSeconds` to `out`. False with `error` set when the archive could not
// be read or `out` not written; what was written stays written.
bool ExportCsv(ArchiveReader& reader, const QString& station, const TimeRange& range, qint64 stepSeconds,
               QIODevice& out, QString* error);

}  // namespace kestrova::archive
