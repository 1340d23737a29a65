#include "language/widgets/window_texts.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>

#include "platform/widgets/color_pick_combo.h"
#include "platform/widgets/radio_group.h"

namespace kestrova::language {
namespace {

void SetCaption(QObject* target, const QString& text) {
  if (auto* action = qobject_cast<QAction*>(target)) return action->setText(text);
  if (auto* menu = qobject_cast<QMenu*>(target)) return menu->setTitle(text);
  if (auto* group = qobject_cast<QGroupBox*>(target)) return group->setTitle(text);
  if (auto* button = qobject_cast<QAbstractButton*>(target)) return button->setText(text);
  if (auto* label = qobject_cast<QLabel*>(target)) return label->setText(text);
  if (auto* page = qobject_cast<QWidget*>(target)) {
    // A page of a tab widget: its caption is the tab's text.
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (tabs) tabs->setTabText(tabs->indexOf(page), text);
  }
}

void Apply(QWidget* window, const TextUse& use) {
  if (use.kind == TextKind::WindowCaption) return window->setWindowTitle(use.text);
  QObject* target = window->findChild<QObject*>(use.component);
  if (!target) return;
  switch (use.kind) {
    case TextKind::Caption: SetCaption(target, use.text); break;
    case TextKind::FieldText:
    case TextKind::DefaultFieldText:
      if (auto* edit = qobject_cast<QLineEdit*>(target)) edit->setText(use.NewText(edit->text()));
      break;
    case TextKind::Item:
      if (auto* group = qobject_cast<platform::widgets::RadioGroup*>(target)) {
        group->setItemText(use.index, use.text);
      } else if (auto* combo = qobject_cast<QComboBox*>(target)) {
        const int keep = combo->currentIndex();
        combo->setItemText(use.index, use.text);
        combo->setCurrentIndex(keep);
      }
      break;
    case TextKind::ColumnHeader:
      if (auto* view = qobject_cast<QTableView*>(target); view && view->model())
        view->model()->setHeaderData(use.index, Qt::Horizontal, use.text);
      break;
    case TextKind::OtherColorsButton:
      if (auto* picker = qobject_cast<platform::widgets::ColorPickCombo*>(target)) picker->setOtherColorsText(use.text);
      break;
    default: break;
  }
}

}  // namespace

void ApplyWindowTexts(QWidget* window, QStringView windowName, Language language) {
  ForEachText(windowName, language, [window](const TextUse& use) { Apply(window, use); });
}

void ApplyBuiltInWindowTexts(QWidget* window, QStringView windowName) {
  ForEachBuiltInText(windowName, [window](const TextUse& use) { Apply(window, use); });
}

}  // namespace kestrova::language
