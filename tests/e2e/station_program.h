// The real station program started as a user starts it, in a private home
// with its own settings, runtime and sensor folders; shared by the
// end-to-end tests.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>
#include <chrono>
#include <thread>

#include "tests/platform_services/env_guard.h"
#include "tests/support/sim_process.h"

namespace kestrova::testing {

using namespace std::chrono_literals;

constexpr char kStationBinary[] = KESTROVA_BINARY;
constexpr double kTruePressure = 1008.4;
constexpr double kTrueTemperature = 18.5;

// A started program, stopped (SIGKILL) if the test leaves it running.
class Program {
 public:
  Program(const std::vector<std::string>& args, const std::string& log) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_ = simdetail::Spawn(args, fd);
    if (fd >= 0) ::close(fd);
  }
  // Started as the user `uid`, `gid` (from root), with default signal
  // handling, stdout and stderr to `log`.
  Program(const std::vector<std::string>& args, const std::string& log, uid_t uid, gid_t gid) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only calls that are safe between fork and exec.
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      for (int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) ::signal(s, SIG_DFL);
      if (fd >= 0) {
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
      }
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(126);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    if (fd >= 0) ::close(fd);
  }
  ~Program() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    pid_ = -1;
    status_ = simdetail::ExitStatus(status);
    return false;
  }
  void Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
  }
  // The exit status, or -1 when it did not end within `limit`.
  int WaitForEnd(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Running()) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(10ms);
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline int FileMode(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}

inline QString DayText(const QDate& d) { return QString("%1-%2-%3").arg(d.day()).arg(d.month()).arg(d.year()); }

class StationProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    home_ = QString::fromStdString(dir_.Path()) + "/home";
    for (const char* sub : {"/.config/Kestrova", "/run", "/tmp", "/sim"}) QDir().mkpath(home_ + sub);
    ::chmod(QFile::encodeName(home_ + "/run").constData(), 0700);
    env_.Set("HOME", QFile::encodeName(home_));
    env_.Set("XDG_CONFIG_HOME", QFile::encodeName(home_ + "/.config"));
    env_.Set("XDG_RUNTIME_DIR", QFile::encodeName(home_ + "/run"));
    env_.Unset("XDG_STATE_HOME");  // the day journal goes under this HOME
    env_.Unset("XDG_DATA_HOME");   // and the archive
    env_.Set("TMPDIR", QFile::encodeName(home_ + "/tmp"));
    env_.Set("KESTROVA_SIM_DIR", QFile::encodeName(home_ + "/sim"));
    env_.Set("QT_QPA_PLATFORM", "offscreen");
    // Numbers with a decimal point, whatever the machine's locale.
    env_.Set("LC_ALL", "C.UTF-8");
    env_.Unset("LANGUAGE");
    QFile ini(home_ + "/.config/Kestrova/Kestrova.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Every 5 s one reading; the FTP step every 10 s leaves its pictures in
    // the temporary folder, which shows from outside that the ticks run.
    ini.write("[General]\r\nMeasurementInterval=0\r\nAveraging=1\r\n[FTP]\r\nUploadInterval=0\r\n");
  }

  std::string Log(const char* name) const { return dir_.Path() + "/" + name; }
  QString DataFolder() const { return home_ + "/Documents/Kestrova/"; }

  TempDir dir_;
  EnvGuard env_;
  QString home_;
};

}  // namespace kestrova::testing
