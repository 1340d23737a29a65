// The program's log: one line at a time on standard error, "kestrova: " and
// the line. When standard error is the systemd journal (JOURNAL_STREAM names
// it, see sd-daemon(3)), each line starts with the journal's priority
// ("<4>" for a warning), so that `journalctl -p warning` finds the problems.
//
// Every part of the program writes its lines here, from any thread; a line
// is written whole, never mixed with another. Tests put a sink of their own
// in its place.
//
// Plain C++ (the sensor layer uses it too); a Qt text is taken as it is.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kestrova::platform {

// The journal's priorities (syslog's numbers).
enum class LogPriority {
  Error = 3,    // something failed that the user should know of
  Warning = 4,  // something did not work and is tried again, or was left out
  Notice = 5,   // a change worth knowing (a sensor found again, a file written)
  Info = 6,     // how things stand (the start's version and folders)
};

// Writes `line` (without "kestrova: " and without the line end).
void Log(LogPriority priority, std::string_view line);

// The same for a Qt text (QString), as UTF-8.
template <typename Text>
requires requires(const Text& text) { text.toUtf8().toStdString(); }
void Log(LogPriority priority, const Text& line) { Log(priority, std::string_view(line.toUtf8().toStdString())); }

// Where the lines go instead of standard error; an empty sink puts standard
// error back. Returns the sink it replaces.
using LogSink = std::function<void(LogPriority priority, std::string_view line)>;
LogSink SetLogSink(LogSink sink);

// The bytes one line is on standard error: "[<N>]kestrova: <line>\n", with
// the priority when `journal`.
std::string LogText(LogPriority priority, std::string_view line, bool journal);

// Whether standard error is the journal's stream now: JOURNAL_STREAM holds
// its device and inode ("8:12345").
bool StderrIsJournal();

}  // namespace kestrova::platform
