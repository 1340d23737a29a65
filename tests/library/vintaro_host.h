// A host of the built library as other programs use it: loaded by file with
// dlopen, the five functions looked up by name. The test target defines
// VINTARO_LIBRARY_PATH as the built file.
#pragma once

#include <dlfcn.h>

#include <string>

#include "tests/support/stderr_capture.h"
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

}  // namespace kestrova::testing
