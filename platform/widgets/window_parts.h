// Small helpers the windows share when they build their controls.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLatin1String>
#include <QPalette>

namespace kestrova::platform::widgets {

// The pale yellow of the edit fields: red 255, green 255, blue 225.
inline constexpr char kFieldStyle[] = "background-color: rgb(255, 255, 225);";
// The same for a drop-down list, on the box only: a style sheet would carry
// the colour into the open list, where the chosen item then shows white on
// cream; the box's own colours leave the list the desktop's.
inline void ShowAsField(QComboBox& combo) {
  QPalette palette = combo.palette();
  for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base})
    palette.setColor(QPalette::Active, role, QColor(255, 255, 225)),
        palette.setColor(QPalette::Inactive, role, QColor(255, 255, 225));
  combo.setPalette(palette);
  combo.view()->setPalette(QApplication::palette(combo.view()));
}

// Gives a control its component name, by which texts and tests find it.
template <typename T>
T* Named(T* object, const char* name) {
  object->setObjectName(QLatin1String(name));
  return object;
}

}  // namespace kestrova::platform::widgets
