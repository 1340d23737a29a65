// Built programs run to their end as the ordinary user, from copies made by
// tests/support/ordinary_user.h (the build tree may lie in a folder only its
// owner may enter).
#pragma once

#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/library/run_process.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/sim_process.h"

namespace kestrova::testing {

// Copies of `files` (a program and the libraries it loads from beside it)
// in one folder that the ordinary user may enter, each made by
// CopyForOrdinaryUser.
class ProgramCopies {
 public:
  explicit ProgramCopies(const std::vector<std::string>& files) {
    ::chmod(dir_.Path().c_str(), 0755);
    for (const std::string& file : files) CopyForOrdinaryUser(file, dir_.Path());
  }
  const std::string& Folder() const { return dir_.Path(); }
  std::string Path(const std::string& name) const { return dir_.File(name); }

 private:
  TempDir dir_;
};

// Runs `args` to the end as the ordinary user, with `env` as RunProcess
// takes it. nullopt when there is no ordinary user to run as.
inline std::optional<ProcessResult> RunAsOrdinaryUser(const std::vector<std::string>& args,
                                                      const std::map<std::string, std::string>& env = {}) {
  // The child that became the user hands back the exit code, the output and
  // the errors, kept apart by zero bytes.
  const auto text = RunAsOrdinaryUser([&] {
    const ProcessResult r = RunProcess(args, env);
    return std::to_string(r.exitCode) + '\0' + r.out + '\0' + r.err;
  });
  if (!text) return std::nullopt;
  ProcessResult result;
  const auto first = text->find('\0');
  const auto second = first == std::string::npos ? std::string::npos : text->find('\0', first + 1);
  if (second == std::string::npos) {
    result.err = *text;  // the child did not get as far as running it
    return result;
  }
  result.exitCode = std::stoi(text->substr(0, first));
  result.out = text->substr(first + 1, second - first - 1);
  result.err = text->substr(second + 1);
  return result;
}

}  // namespace kestrova::testing
