#include "library/desktop_notice.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace kestrova::vintaro {
namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Runs the tool without a shell, its input and output on /dev/null, and
// waits until it has ended.
void RunAndWait(const std::string& toolPath, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, toolPath.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return;

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::optional<std::string> FindDialogTool(const std::string& searchPath, bool x11, bool wayland) {
  if (!x11 && !wayland) return std::nullopt;
  for (const char* tool : {"zenity", "kdialog", "xmessage"}) {
    if (std::strcmp(tool, "xmessage") == 0 && !x11) continue;
    std::size_t start = 0;
    while (start <= searchPath.size()) {
      std::size_t end = searchPath.find(':', start);
      if (end == std::string::npos) end = searchPath.size();
      // An empty entry means the current directory; a library does not look there.
      const std::string dir = searchPath.substr(start, end - start);
      if (!dir.empty() && dir.front() == '/') {
        const std::string candidate = dir + "/" + tool;
        if (IsExecutableFile(candidate)) return candidate;
      }
      start = end + 1;
    }
  }
  return std::nullopt;
}

std::vector<std::string> DialogArguments(const std::string& toolPath, const std::string& caption,
                                         const std::string& text) {
  const std::string name = BaseName(toolPath);
  if (name == "zenity") return {name, "--error", "--no-markup", "--title", caption, "--text", text};
  if (name == "kdialog") return {name, "--title", caption, "--error", text};
  // xmessage: -title is the toolkit's window title option.
  return {name, "-center", "-title", caption, "-buttons", "OK", text};
}

void ShowDesktopNotice(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);

  const char* noDialog = std::getenv(kNoDialogVariable);
  if (noDialog && std::strcmp(noDialog, "1") == 0) return;

  const char* path = std::getenv("PATH");
  const auto tool = FindDialogTool(path ? path : "/usr/bin:/bin", IsSet("DISPLAY"), IsSet("WAYLAND_DISPLAY"));
  if (!tool) return;
  RunAndWait(*tool, DialogArguments(*tool, caption, text));
}

}  // namespace kestrova::vintaro
