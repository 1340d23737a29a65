#include "platform/widgets/follow_changes.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

namespace kestrova::platform::widgets {

void FollowUserChanges(QWidget* window, const std::function<void()>& changed) {
  for (auto* button : window->findChildren<QAbstractButton*>()) {
    if (button->isCheckable()) QObject::connect(button, &QAbstractButton::clicked, window, [changed] { changed(); });
  }
  for (auto* combo : window->findChildren<QComboBox*>())
    QObject::connect(combo, &QComboBox::activated, window, [changed] { changed(); });
  for (auto* edit : window->findChildren<QLineEdit*>()) {
    // A spin box's own field says so through the spin box.
    if (qobject_cast<QAbstractSpinBox*>(edit->parentWidget())) continue;
    QObject::connect(edit, &QLineEdit::editingFinished, window, [changed, edit] {
      if (edit->isModified()) {
        edit->setModified(false);
        changed();
      }
    });
  }
  // A number stepped with the arrows or the keys takes effect at once; one
  // typed, once it is complete (the field left, Enter).
  for (auto* spin : window->findChildren<QDoubleSpinBox*>()) {
    QObject::connect(spin, &QDoubleSpinBox::valueChanged, window, [changed, spin] {
      if (spin->hasFocus()) changed();
    });
    spin->setKeyboardTracking(false);
    QObject::connect(spin, &QAbstractSpinBox::editingFinished, window, [changed] { changed(); });
  }
  for (auto* spin : window->findChildren<QSpinBox*>()) {
    QObject::connect(spin, &QSpinBox::valueChanged, window, [changed, spin] {
      if (spin->hasFocus()) changed();
    });
    spin->setKeyboardTracking(false);
    QObject::connect(spin, &QAbstractSpinBox::editingFinished, window, [changed] { changed(); });
  }
}

}  // namespace kestrova::platform::widgets
