// The three wall-clock schedules of the station: when a measurement, an FTP
// upload and a Weather Underground observation are due. Each takes the item
// index of its interval control; an index outside the table never fires.
#pragma once

namespace kestrova::measurement {

bool MeasurementDue(int index, int hour, int minute, int second);
bool FtpUploadDue(int index, int hour, int minute, int second);
bool WundergroundDue(int index, int hour, int minute, int second);
// Seconds between two measurements at the measurement interval `index`; 0
// for an index outside the table.
int MeasurementIntervalSeconds(int index);

// Seconds between two measurements of the interval with that index; 0 for an
// index outside the table (no measuring).
int MeasurementIntervalSeconds(int index);

}  // namespace kestrova::measurement
