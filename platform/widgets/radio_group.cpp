#include "platform/widgets/radio_group.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace kestrova::platform::widgets {

RadioGroup::RadioGroup(QWidget* parent, int columns)
    : QGroupBox(parent), group_(new QButtonGroup(this)), layout_(new QGridLayout(this)), columns_(columns) {
  group_->setExclusive(true);
  layout_->setContentsMargins(8, 4, 8, 4);
  layout_->setVerticalSpacing(0);
  connect(group_, &QButtonGroup::idClicked, this, &RadioGroup::itemIndexChanged);
}

void RadioGroup::setItems(const QStringList& items) {
  const int keep = itemIndex();
  for (auto* b : group_->buttons()) {
    group_->removeButton(b);
    delete b;
  }
  const int rows = (static_cast<int>(items.size()) + columns_ - 1) / columns_;
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], this);
    group_->addButton(b, i);
    layout_->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
  }
  setItemIndex(keep);
}

QStringList RadioGroup::items() const {
  QStringList out;
  for (int i = 0; i < count(); ++i) out << group_->button(i)->text();
  return out;
}

void RadioGroup::setItemText(int index, const QString& text) {
  if (auto* b = group_->button(index)) b->setText(text);
}

int RadioGroup::count() const { return static_cast<int>(group_->buttons().size()); }

int RadioGroup::itemIndex() const { return group_->checkedId(); }

void RadioGroup::setItemIndex(int index) {
  if (index == itemIndex()) return;
  if (auto* b = group_->button(index)) {
    b->setChecked(true);
  } else if (auto* checked = group_->checkedButton()) {
    // An exclusive group never unchecks its last button by itself.
    group_->setExclusive(false);
    checked->setChecked(false);
    group_->setExclusive(true);
  }
  emit itemIndexChanged(itemIndex());
}

}  // namespace kestrova::platform::widgets
