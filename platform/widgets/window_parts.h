// Small helpers the windows share when they build their controls.
#pragma once

#include <QLatin1String>

namespace kestrova::platform::widgets {

// The pale yellow of the edit fields: red 255, green 255, blue 225.
inline constexpr char kFieldStyle[] = "background-color: rgb(255, 255, 225);";

// Gives a control its component name, by which texts and tests find it.
template <typename T>
T* Named(T* object, const char* name) {
  object->setObjectName(QLatin1String(name));
  return object;
}

}  // namespace kestrova::platform::widgets
