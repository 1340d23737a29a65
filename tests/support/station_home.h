// A home of its own for a station started by a test or a benchmark: the
// folders it writes to, a private runtime folder, and the simulated sensors'
// folder, all below `home`, set through the environment before the program
// starts.
#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace kestrova::testing {

inline void UseStationHome(const QString& home) {
  for (const char* sub : {"/.config/Kestrova", "/run", "/tmp", "/sim"}) QDir().mkpath(home + sub);
  ::chmod(QFile::encodeName(home + "/run").constData(), 0700);
  qputenv("HOME", QFile::encodeName(home));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home + "/run"));
  qputenv("TMPDIR", QFile::encodeName(home + "/tmp"));
  qunsetenv("XDG_DATA_HOME");  // the archive goes under this home
  qputenv("KESTROVA_SIM_DIR", QFile::encodeName(home + "/sim"));
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

}  // namespace kestrova::testing
