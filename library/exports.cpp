// The five exported functions. Nothing runs at load: the HID transport and the
// notices are installed on the first call, and the library-wide state is made
// then too. No exception leaves the library.
#include <mutex>

#include "library/desktop_notice.h"
#include "library/vintaro_core.h"
#include "platform/hid/hid_platforms.h"
#include "sensor/hid_unit.h"
#include "vintaro.h"

static_assert(VINTARO_VERSION_MAJOR == VINTARO_BUILD_MAJOR && VINTARO_VERSION_MINOR == VINTARO_BUILD_MINOR &&
                  VINTARO_VERSION_PATCH == VINTARO_BUILD_PATCH,
              "vintaro.h and the library's build version differ");

namespace {

using kestrova::sensor::kInvalidHandle;
using kestrova::vintaro::Library;

Library& Instance() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    kestrova::sensor::SetHidPlatform(&kestrova::platform::SystemHidPlatform());
    kestrova::sensor::SetNoticeHook(kestrova::vintaro::ShowDesktopNotice);
  });
  static Library library;
  return library;
}

}  // namespace

extern "C" {

VINTARO_EXPORT int32_t VINTARO_CALL VintaroGetHandle(void) {
  try {
    return Instance().GetHandle();
  } catch (...) {
    return kInvalidHandle;
  }
}

VINTARO_EXPORT void VINTARO_CALL GetPressureAndTemperature(int32_t handle, uint8_t oversampling, double* pressure,
                                                           double* temperature) {
  if (handle == kInvalidHandle) return;
  try {
    Instance().GetPressureAndTemperature(handle, oversampling, pressure, temperature);
  } catch (...) {
  }
}

VINTARO_EXPORT void VINTARO_CALL VintaroGetOffsets(int32_t handle, double* pressure, double* temperature) {
  if (handle == kInvalidHandle) return;
  try {
    Instance().GetOffsets(handle, pressure, temperature);
  } catch (...) {
  }
}

VINTARO_EXPORT void VINTARO_CALL VintaroSetOffsets(int32_t handle, double pressure, double temperature) {
  try {
    Instance().SetOffsets(handle, pressure, temperature);
  } catch (...) {
  }
}

VINTARO_EXPORT void VINTARO_CALL VintaroClose(int32_t handle) {
  if (handle == kInvalidHandle) return;
  try {
    Instance().Close(handle);
  } catch (...) {
  }
}

}  // extern "C"
