// Running a piece of a test as an ordinary user. Permissions (a read-only
// file, a journal of mode 000) stop an ordinary user, never root, and tests
// run as root in CI: there the piece runs in a child process that has dropped
// to the user "nobody". Run as anyone else, it runs here.
//
// The piece reports its failures as text (empty: it passed); gtest's
// assertions would not reach the parent from the child.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kestrova::testing {

struct OrdinaryUser {
  uid_t uid;
  gid_t gid;
};

// The user the piece runs as; nullopt when root has no "nobody" to drop to.
inline std::optional<OrdinaryUser> OrdinaryTestUser() {
  if (::geteuid() != 0) return OrdinaryUser{::geteuid(), ::getegid()};
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody || nobody->pw_uid == 0) return std::nullopt;
  return OrdinaryUser{nobody->pw_uid, nobody->pw_gid};
}

// Runs `piece` as the ordinary user. nullopt when that is impossible (say
// why with GTEST_SKIP); otherwise the piece's failures, or why the child
// did not finish.
inline std::optional<std::string> RunAsOrdinaryUser(const std::function<std::string()>& piece) {
  const auto user = OrdinaryTestUser();
  if (!user) return std::nullopt;
  if (::geteuid() != 0) return piece();

  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return std::string("pipe: ") + std::strerror(errno);
  const pid_t child = ::fork();
  if (child < 0) return std::string("fork: ") + std::strerror(errno);
  if (child == 0) {
    ::close(pipeFds[0]);
    std::string result;
    if (::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 || ::setuid(user->uid) != 0) {
      result = std::string("cannot become the ordinary user: ") + std::strerror(errno);
    } else {
      result = piece();
    }
    for (size_t done = 0; done < result.size();) {
      const ssize_t n = ::write(pipeFds[1], result.data() + done, result.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string result;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result += " (the child ended with status " + std::to_string(status) + ")";
  }
  return result;
}

// Hands `path` (a test's temporary folder) to the ordinary user, so the
// piece can make and change files in it.
inline bool GiveToOrdinaryUser(const char* path) {
  const auto user = OrdinaryTestUser();
  return user && (::geteuid() != 0 || ::chown(path, user->uid, user->gid) == 0);
}

// A copy of `program` in `folder`, runnable by the ordinary user. The build
// tree may sit where only its owner can enter (a home of mode 0700, a clone
// under `mktemp -d`), so the program is run from a folder the test gave to
// that user. Empty when the copy could not be made.
inline std::string CopyForOrdinaryUser(const std::string& program, const std::string& folder) {
  const auto user = OrdinaryTestUser();
  if (!user) return {};
  const std::filesystem::path copy = std::filesystem::path(folder) / std::filesystem::path(program).filename();
  std::error_code error;
  std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing, error);
  if (error) return {};
  std::filesystem::permissions(copy, std::filesystem::perms(0755), error);
  if (error || (::geteuid() == 0 && ::chown(copy.c_str(), user->uid, user->gid) != 0)) return {};
  return copy.string();
}

// Empty when the ordinary user may enter `folder`; otherwise why not (its
// path runs through a folder that user may not enter).
inline std::string WhyOrdinaryUserCannotEnter(const std::string& folder) {
  const auto result = RunAsOrdinaryUser([folder]() -> std::string {
    if (::access(folder.c_str(), X_OK) == 0) return {};
    return "the ordinary user cannot enter " + folder + ": " + std::strerror(errno);
  });
  return result ? *result : "no ordinary user";
}

}  // namespace kestrova::testing
