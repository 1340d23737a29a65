#include "platform/widgets/int_edit.h"

#include <QApplication>
#include <QKeyEvent>

namespace kestrova::platform::widgets {

bool IntEditAccepts(int key, const QString& text) {
  switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter: return true;
    default: break;
  }
  if (text.size() != 1) return false;
  const QChar c = text[0];
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('-');
}

IntEdit::IntEdit(QWidget* parent) : QLineEdit(parent) {}

int IntEdit::value() const {
  bool ok = false;
  const int v = text().trimmed().toInt(&ok);
  return ok ? v : 0;
}

void IntEdit::setValue(int v) { setText(QString::number(v)); }

void IntEdit::keyPressEvent(QKeyEvent* event) {
  // Cursor movement, selection and clipboard shortcuts pass unchanged.
  // Only typed characters are filtered; cursor keys, Delete and Tab work as usual.
  const bool editingKey = !event->text().isEmpty() && event->text()[0].isPrint();
  const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
  if (editingKey && !shortcut && !IntEditAccepts(event->key(), event->text())) {
    QApplication::beep();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace kestrova::platform::widgets
