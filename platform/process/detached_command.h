// Running a program the user names (an alarm command), with values as
// arguments and never through a shell: what a value holds (spaces, quotes,
// semicolons, $(...)) reaches the program as it is and runs nothing.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace kestrova::platform {

struct CommandStart {
  bool started = false;
  qint64 pid = 0;
  QString error;  // why not, when not started
};

// Starts `program` with `arguments`, detached: it is not waited for and
// outlives the station. Whether it started is known at once; what it does
// afterwards is its own affair.
CommandStart StartDetached(const QString& program, const QStringList& arguments);

// A command line split into words as a shell splits them, without running
// one and without expanding anything: blanks separate words; '...' keeps
// everything; "..." keeps everything but \" and \\; a backslash outside
// quotes keeps the next character. nullopt for a quote left open or a
// trailing backslash.
std::optional<QStringList> SplitCommandLine(QStringView commandLine);

// The user's command line split by SplitCommandLine, with `values` appended
// as arguments of their own. An empty or malformed line starts nothing.
CommandStart StartCommandLine(const QString& commandLine, const QStringList& values);

}  // namespace kestrova::platform
