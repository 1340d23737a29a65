// Where a line through measurements breaks: across a stretch without
// measurements (the sensor gone, the station stopped) no line is drawn.
//
// A step between two neighbouring points is a gap when it is longer than
// kGapIntervals times the measurement interval in force when they were
// measured, so that a missed measurement is bridged. The interval
// in force is read from the points' own spacing, since the day's list keeps
// no interval: the median of the kGapWindow steps before the step, and the
// median of the kGapWindow steps after it (the interval set now for the
// newest step, which has none after it); the longer of the two. Where the
// interval was changed, the longer one of the two sides judges the steps
// around the change, so that neither side's points turn into lone dots; a
// stretch without measurements is longer than both. (The day's first step
// has no steps before it: if the interval was shortened within its next few
// points, that first point may stand alone.)
//
// The desktop's graphs, the upload and day pictures, the History window's
// single measurements and the web page's graphs (web/page/page.js, the same
// rule in JavaScript, checked against the same cases) all break there.
#pragma once

#include <span>
#include <vector>

namespace kestrova::measurement {

inline constexpr double kGapIntervals = 2.5;
inline constexpr int kGapWindow = 5;

// For points at `timesMsecs` (ascending), whether no line goes from point
// i - 1 to point i (element 0 is false). `intervalNowMsecs` is the interval
// set now; 0 when the station does not measure (the newest step is then
// judged by the steps before it alone).
std::vector<bool> LineBreaks(std::span<const double> timesMsecs, double intervalNowMsecs);

}  // namespace kestrova::measurement
