// An edit for a decimal number, read in extended precision. Only digits,
// signs, a decimal point or comma, backspace and Enter can be typed.
#pragma once

#include <QLineEdit>
#include <optional>

namespace kestrova::platform::widgets {

class FloatEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit FloatEdit(QWidget* parent = nullptr);

  // The value of the text; an empty text or a lone sign is 0; nullopt when
  // the text is no number. Either "." or "," may separate the decimals.
  std::optional<long double> value() const;
  // Shows the value with at most 15 significant digits and the locale's
  // decimal separator.
  void setValue(long double v);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

std::optional<long double> ParseDecimal(const QString& text);
QString DecimalText(long double value, const QString& decimalPoint);

}  // namespace kestrova::platform::widgets
