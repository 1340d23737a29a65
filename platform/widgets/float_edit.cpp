#include "platform/widgets/float_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <charconv>
#include <cstdio>

namespace kestrova::platform::widgets {

std::optional<long double> ParseDecimal(const QString& text) {
  QString t = text.trimmed();
  if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+")) return 0.0L;
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  if (t.startsWith(QLatin1Char('+'))) t.remove(0, 1);
  const QByteArray bytes = t.toLatin1();
  long double value = 0;
  // Locale-independent, and exact to the extended precision of long double.
  const auto [end, error] =
      std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value, std::chars_format::fixed);
  if (error != std::errc() || end != bytes.constData() + bytes.size()) return std::nullopt;
  return value;
}

QString DecimalText(long double value, const QString& decimalPoint) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15Lg", value);
  QString text = QString::fromLatin1(buf);
  text.replace(QLatin1Char('.'), decimalPoint);
  return text;
}

FloatEdit::FloatEdit(QWidget* parent) : QLineEdit(parent) {}

std::optional<long double> FloatEdit::value() const { return ParseDecimal(text()); }

void FloatEdit::setValue(long double v) { setText(DecimalText(v, QLocale::system().decimalPoint())); }

void FloatEdit::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  const bool printable = !typed.isEmpty() && typed[0].isPrint();
  const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
  if (printable && !shortcut) {
    const QChar c = typed[0];
    const bool allowed =
        c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.') || c == QLatin1Char(',');
    if (!allowed) {
      QApplication::beep();
      event->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace kestrova::platform::widgets
