// Small helpers the windows share when they build their controls.
#pragma once

#include <QLatin1String>

namespace kestrova::platform::widgets {

// The pale yellow of the edit fields: red 255, green 255, blue 225.
inline constexpr char kFieldStyle[] = "background-color: rgb(255, 255, 225);";
// The same for a drop-down list: the box only, so that its open list keeps
// the desktop's colours and its chosen item stands out as anywhere else.
inline constexpr char kComboStyle[] = "QComboBox { background-color: rgb(255, 255, 225); }";

// Gives a control its component name, by which texts and tests find it.
template <typename T>
T* Named(T* object, const char* name) {
  object->setObjectName(QLatin1String(name));
  return object;
}

}  // namespace kestrova::platform::widgets
