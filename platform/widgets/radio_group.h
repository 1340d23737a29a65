// A titled group of radio buttons addressed by item index, -1 for none.
#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QGridLayout;

namespace kestrova::platform::widgets {

class RadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  explicit RadioGroup(QWidget* parent = nullptr, int columns = 1);

  void setItems(const QStringList& items);  // keeps the selection when it still exists
  QStringList items() const;
  void setItemText(int index, const QString& text);
  int count() const;

  int itemIndex() const;         // -1 when nothing is selected
  void setItemIndex(int index);  // outside 0..count-1 selects nothing

 signals:
  void itemIndexChanged(int index);

 private:
  QButtonGroup* group_;
  QGridLayout* layout_;
  int columns_;
};

}  // namespace kestrova::platform::widgets
