// 50 kills (SIGKILL) of the real station at random moments, measuring every
// 5 seconds against the simulated sensor; after each kill the journal is
// read back. Counts the rows lost (journalled before a kill, missing after)
// and the damaged lines, then closes a last run normally and compares the
// day's list file with the journal.
//
//   journal_kill_run [kills=50] [longest life in seconds=12]
#include <QDate>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <random>

#include "formats/journal/journal_reader.h"
#include "station/journal/day_journal.h"
#include "tests/support/sim_process.h"

using namespace kestrova;
using namespace std::chrono_literals;

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int kills = argc > 1 ? std::atoi(argv[1]) : 50;
  const int longest = argc > 2 ? std::atoi(argv[2]) : 12;
  testing::TempDir dir;
  const QString home = QString::fromStdString(dir.Path());
  for (const char* sub : {"/.config/Kestrova", "/run", "/tmp", "/sim"}) QDir().mkpath(home + sub);
  QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  setenv("HOME", dir.Path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir.Path() + "/.config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (dir.Path() + "/run").c_str(), 1);
  setenv("TMPDIR", (dir.Path() + "/tmp").c_str(), 1);
  setenv("KESTROVA_SIM_DIR", (dir.Path() + "/sim").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("XDG_STATE_HOME");
  {
    QFile ini(home + "/.config/Kestrova/Kestrova.ini");
    if (!ini.open(QIODevice::WriteOnly)) return 2;
    ini.write("[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\n");
  }
  testing::SimulatorProcess sensor;
  if (!sensor.Start(dir.Path() + "/sim", "sensor", {"--drift", "0.5"})) return 2;

  const QString folder = home + "/.local/state/kestrova";
  const auto entries = [&] {
    return station::journal::ReadJournal(station::journal::JournalPath(folder, QDate::currentDate()), {});
  };
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> lifeMs(300, longest * 1000);
  size_t before = 0, lost = 0, damaged = 0;
  const std::vector<std::string> args{KESTROVA_BINARY};
  for (int k = 0; k < kills; ++k) {
    const pid_t pid = testing::simdetail::Spawn(args, ::open("/dev/null", O_WRONLY | O_CLOEXEC));
    std::this_thread::sleep_for(std::chrono::milliseconds(lifeMs(random)));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const auto contents = entries();
    if (contents.entries.size() < before) lost += before - contents.entries.size();
    damaged = static_cast<size_t>(contents.skippedLines);
    before = contents.entries.size();
    std::printf("kill %2d: %zu rows journalled\n", k + 1, before);
  }
  const pid_t pid = testing::simdetail::Spawn(args, ::open("/dev/null", O_WRONLY | O_CLOEXEC));
  std::this_thread::sleep_for(3s);
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  QFile list(home + "/Documents/Kestrova/" +
             QString("%1-%2-%3.txt")
                 .arg(QDate::currentDate().day())
                 .arg(QDate::currentDate().month())
                 .arg(QDate::currentDate().year()));
  const qsizetype listRows = list.open(QIODevice::ReadOnly) ? list.readAll().count('\n') : -1;
  const auto final = entries();
  std::printf(
      "kills %d, rows journalled %zu, rows lost after a kill %zu, damaged lines %zu, "
      "day file rows %lld (journal %zu)\n",
      kills, before, lost, damaged, static_cast<long long>(listRows), final.entries.size());
  return lost == 0 && listRows == static_cast<qsizetype>(final.entries.size()) ? 0 : 1;
}
