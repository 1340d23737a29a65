// A host of the built library as other programs use it: loaded by file with
// dlopen, the five functions looked up by name. The test target defines
// VINTARO_LIBRARY_PATH as the built file.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "vintaro.h"

namespace kestrova::testing {

struct VintaroApi {
  decltype(&::VintaroGetHandle) GetHandle = nullptr;
  decltype(&::GetPressureAndTemperature) GetPressureAndTemperature = nullptr;
  decltype(&::VintaroGetOffsets) GetOffsets = nullptr;
  decltype(&::VintaroSetOffsets) SetOffsets = nullptr;
  decltype(&::VintaroClose) Close = nullptr;
  void* library = nullptr;
  std::string error;

  // Loads the library; false with the reason in `error`.
  bool Load(const char* path = VINTARO_LIBRARY_PATH) {
    library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      error = dlerror();
      return false;
    }
    return Find(GetHandle, "VintaroGetHandle") && Find(GetPressureAndTemperature, "GetPressureAndTemperature") &&
           Find(GetOffsets, "VintaroGetOffsets") && Find(SetOffsets, "VintaroSetOffsets") &&
           Find(Close, "VintaroClose");
  }
  // The library stays loaded for the rest of the process, as hosts keep it.

 private:
  template <typename F>
  bool Find(F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(library, name));
    if (!function) error = std::string("missing export ") + name;
    return function != nullptr;
  }
};

// Sends this process's standard error to a file while it lives; Text() gives
// what was written so far.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    file_ = std::tmpfile();
    dup2(fileno(file_), STDERR_FILENO);
  }
  ~StderrCapture() {
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    std::fclose(file_);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  std::string Text() {
    std::fflush(stderr);
    std::string text;
    char buffer[512];
    for (ssize_t n, at = 0; (n = pread(fileno(file_), buffer, sizeof buffer, at)) > 0; at += n)
      text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }

 private:
  int saved_ = -1;
  std::FILE* file_ = nullptr;
};

}  // namespace kestrova::testing
