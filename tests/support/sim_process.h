// Running the simulated sensor (kestrova-sensor-sim) from tests.
//
// A test target that uses this defines where the binary is:
//   target_compile_definitions(my_test PRIVATE
//     KESTROVA_SIM_BINARY="$<TARGET_FILE:kestrova-sensor-sim>")
//   add_dependencies(my_test kestrova-sensor-sim)
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace kestrova::testing {

#ifdef KESTROVA_SIM_BINARY
inline constexpr char kSimulatorBinary[] = KESTROVA_SIM_BINARY;
#else
inline constexpr char kSimulatorBinary[] = "kestrova-sensor-sim";
#endif

// A private temporary directory, removed with its contents at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrova-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

namespace simdetail {

// Starts `argv` with default signal handling and an empty signal mask.
inline pid_t Spawn(const std::vector<std::string>& args, int stdoutFd = -1) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDERR_FILENO);
  }
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return pid;
}

// Exit code, or 128 + signal number for a process ended by a signal.
inline int ExitStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace simdetail

// One simulated sensor process. The destructor stops it.
class SimulatorProcess {
 public:
  explicit SimulatorProcess(std::string binary = kSimulatorBinary) : binary_(std::move(binary)) {}
  ~SimulatorProcess() { Stop(); }
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;

  // Starts the simulator with --dir `dir` --name `name` and `extra`, and
  // returns once its entry is published (then it accepts connections). False
  // when it ended first or the entry did not appear in 10 s; Error() says which.
  bool Start(const std::string& dir, const std::string& name = "sensor", const std::vector<std::string>& extra = {}) {
    Stop();
    dir_ = dir;
    name_ = name;
    std::vector<std::string> args{binary_, "--dir", dir, "--name", name};
    args.insert(args.end(), extra.begin(), extra.end());
    // An entry left by a killed simulator is there before the new one
    // replaces it: only a different entry counts.
    struct stat before {};
    const bool hadEntry = lstat(SocketPath().c_str(), &before) == 0;
    pid_ = simdetail::Spawn(args);
    if (pid_ < 0) {
      error_ = "cannot start " + binary_;
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      struct stat st {};
      if (lstat(SocketPath().c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
          (!hadEntry || st.st_ino != before.st_ino || st.st_ctim.tv_sec != before.st_ctim.tv_sec ||
           st.st_ctim.tv_nsec != before.st_ctim.tv_nsec)) {
        return true;
      }
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        exitStatus_ = simdetail::ExitStatus(status);
        error_ = "the simulator ended with status " + std::to_string(exitStatus_);
        return false;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        error_ = "the simulator's entry did not appear";
        Stop(SIGKILL);
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Sends `signal` and waits for the end (SIGKILL after 10 s). Returns the
  // exit status (see ExitStatus), or -1 when nothing was running.
  int Stop(int signal = SIGTERM) {
    if (pid_ < 0) return -1;
    kill(pid_, signal);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(pid_, &status, WNOHANG) != pid_) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pid_ = -1;
    exitStatus_ = simdetail::ExitStatus(status);
    return exitStatus_;
  }

  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  int ExitStatus() const { return exitStatus_; }
  const std::string& Error() const { return error_; }
  std::string SocketPath() const { return dir_ + "/" + name_; }
  // The path under which the HID layer lists the device.
  std::string DevicePath() const { return "sim:" + SocketPath(); }

  // Runs the simulator with `args` until it ends by itself (a usage error, a
  // refused start, --help); returns its exit status and
  // puts what it printed (stdout and stderr) into `output` when given.
  static int RunToEnd(const std::vector<std::string>& args, std::string* output = nullptr,
                      const std::string& binary = kSimulatorBinary) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    std::vector<std::string> all{binary};
    all.insert(all.end(), args.begin(), args.end());
    pid_t pid = simdetail::Spawn(all, fds[1]);
    close(fds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof(buffer))) > 0;) text.append(buffer, n);
    close(fds[0]);
    if (pid < 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (output != nullptr) *output = text;
    return simdetail::ExitStatus(status);
  }

 private:
  std::string binary_;
  std::string dir_;
  std::string name_;
  pid_t pid_ = -1;
  int exitStatus_ = -1;
  std::string error_;
};

}  // namespace kestrova::testing
