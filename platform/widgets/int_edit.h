// An edit for whole numbers: only digits, "+", "-", backspace and Enter are
// accepted; any other key is refused with a beep. Reads as 0 when the text
// is not a number.
#pragma once

#include <QLineEdit>

namespace kestrova::platform::widgets {

class IntEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit IntEdit(QWidget* parent = nullptr);
  int value() const;
  void setValue(int v);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// True for the keys an IntEdit lets through.
bool IntEditAccepts(int key, const QString& text);

}  // namespace kestrova::platform::widgets
